#pragma once
// Shared by the main window's tests: Transcription > Drum transcription run
// as a user runs it, on a project with a meter, with three strips chosen in
// its dialog.

#include "app/MainFrame.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "testsupport/ModalAnswer.h"
#include "visualisations/DrumtransDialog.h"

#include <wx/checkbox.h>

#include <vector>

namespace apptest {

// Gives the project a meter of one 2 s bar (the drum command needs one), then
// runs the command, ticking bass drum, snare and closed hi-hat in the dialog:
// a new MIDI row with three strip groups.
inline void runDrumTranscriptionWithThreeStrips(MainFrame& frame)
{
    auto* meter = new MeterResult;
    meter->bars = new std::vector<double>{0.0, 2.0};
    meter->beats = new std::vector<double>{0.0, 1.0, 2.0};
    meter->tatums = new std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0};
    frame.getProject()->setMeter(meter);
    guitest::ModalAnswer answer([](wxDialog* dialog) {
        if (auto* drumDialog = dynamic_cast<DrumtransDialog*>(dialog)) {
            for (int box : {1, 2, 11}) // bass drum, snare, closed hi-hat
                drumDialog->getCheckBoxes().at(box)->SetValue(true);
            drumDialog->createStrips();
        }
        return 0;
    });
    frame.runDrumTranscription();
}

} // namespace apptest
