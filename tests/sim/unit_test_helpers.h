// A weighing unit driven directly through its frame handlers, with a clock
// the test moves forward.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_order.h"
#include "frames.h"
#include "weighing_unit.h"

namespace sim_test {

class UnitDriver {
 public:
  explicit UnitDriver(sim::UnitConfig config = quiet_config()) : unit(config) {}

  // Production off, no waiting in calibration cycles without the control
  // channel: nothing changes unless the test says so.
  static sim::UnitConfig quiet_config() {
    sim::UnitConfig config;
    config.production = false;
    config.calibration_wait_ms = 0;
    return config;
  }

  std::vector<uint8_t> command(uint8_t a, uint8_t b = 0, uint8_t c = 0, uint16_t d = 0) {
    return unit.on_command(sim::CommandFrame{a, b, c, d}, now_ms);
  }

  std::vector<uint8_t> block(uint8_t type, uint16_t number, const sim::DataBlock& data) {
    return unit.on_block(sim::BlockFrame{type, number, data}, now_ms);
  }

  // The data bytes of the status page as the console would read it now.
  sim::DataBlock page(uint8_t number) {
    const auto reply = command(1, number);
    return sim::decode_block_frame(reply).data;
  }

  uint16_t word(uint8_t page_number, std::size_t offset) {
    return sim::read_u16_be(page(page_number), offset);
  }
  int16_t signed_word(uint8_t page_number, std::size_t offset) {
    return sim::read_i16_be(page(page_number), offset);
  }
  uint8_t byte(uint8_t page_number, std::size_t offset) { return page(page_number)[offset]; }

  // Sends a program block announced by command 9.
  void send_program(uint16_t target, uint16_t flags = 0, uint16_t buckets_per_pack = 4) {
    sim::DataBlock program{};
    sim::write_u16_be(program, 0, target);
    sim::write_u16_be(program, 4, buckets_per_pack);
    sim::write_u16_be(program, 58, flags);
    command(9);
    block(1, 0, program);
  }

  // Moves the clock on in 10 ms steps, letting the machine run.
  void run_for(int64_t duration_ms) {
    for (const int64_t end = now_ms + duration_ms; now_ms < end;) {
      now_ms += 10;
      unit.advance(now_ms);
    }
  }

  sim::WeighingUnit unit;
  int64_t now_ms = 1000;
};

}  // namespace sim_test
