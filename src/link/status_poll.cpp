#include "link/status_poll.h"

namespace unit_link {

PollState poll_state;
int16_t gram_weights = 1;

void RequestStatusPage(int16_t page) {
  poll_state.status_received = 0;
  poll_state.page_wanted = page;
}

}  // namespace unit_link
