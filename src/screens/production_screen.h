// "Productie": the options menu's tab of the production record. It shows
// the running program's run as the record last committed it: the figures of
// lanes A and B and of both, a histogram of the pack weights with the
// nominal quantity, T1 and T2 marked, the three verdicts in green or red, the
// give-away of the run and per hour, and the last runs (PgUp/PgDn). F4 (or
// F2, which also leaves the menu) sets the running program's nominal
// quantity from the field; once the run has weighed a pack, the tab says
// that the new nominal holds from the next run. The packs counted without a
// weight are a row of their own, with the reason; verdicts on too few
// weighed packs are not given, and the tab says how many were weighed.
//
// The screen reads the record only through the snapshot source that
// start-up gives it, and tells a new nominal quantity as a machine event; it
// never touches the database.
#pragma once

#include <cstdint>
#include <string_view>

#include "record/production_snapshot.h"
#include "service/language_targets.h"
#include "ui/screen_object.h"

namespace screens {

using ProductionSnapshotSource = record::RecordSnapshot (*)();
// Without a source the screen says that no production record runs.
void SetProductionSnapshotSource(ProductionSnapshotSource source);

ui::ScreenTable& ProductionTable();
// The tab's objects and its formats and notes, which take language messages.
service::ScreenLanguage ProductionLanguage();
int16_t ProductionScreen(int16_t entry_index);
// Whether a nominal quantity was typed and not applied (asked before '@'
// ends the console).
bool ProductionHoldsUnsavedEdits();

// Puts a snapshot on the table, with the list of runs at the page given
// (five runs a page); the objects that changed are marked for redraw.
void ShowProductionSnapshot(const record::RecordSnapshot& snapshot, int runs_page);

// The language's formats of the caption (program, nominal quantity, TNE)
// and of the give-away line (run's grams, its percentage, grams per hour),
// each filled with texts; a format that does not fit keeps the built-in one.
void SetProductionCaptionFormat(std::string_view text);
void SetGiveAwayFormat(std::string_view text);
// The caption shown while no production record can be read.
void SetNoRecordText(std::string_view text);

// The tab's notes: why packs have no weight, verdicts not given for too few
// weighed packs ("%s of %s weighed"), a TNE from outside the directive's
// table (above 10 kg, below 5 g), and a nominal quantity that holds from the
// next run ("%s g").
enum class ProductionNote { WithoutWeightWhy, Incomplete, OimlAbove10Kg, NinePercentBelow5G, NominalFromNextRun };
void SetProductionNote(ProductionNote note, std::string_view text);

}  // namespace screens
