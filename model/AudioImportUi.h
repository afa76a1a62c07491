#pragma once
// What Project::importAudio asks of the user interface: the separate/mono
// question, the refused-rate message and the progress display. The model
// calls it; the GUI installs an implementation built on its dialogs
// (DialogAudioImportUi). The default does nothing: separate tracks, no
// message, no progress, which is what headless callers and tests want.

#include <string>

class AudioImportUi {
public:
    virtual ~AudioImportUi() = default;

    // A file with several channels: true to mix them to one mono track,
    // false for separate tracks (also when the question is closed unanswered).
    virtual bool askMonoMix(int channels) { (void)channels; return false; }
    // The file's rate is not 44100 Hz: show the message (UTF-8) to the user.
    virtual void rateRefused(const std::string& message) { (void)message; }
    // Progress of reading the samples: a title (UTF-8) and a range in blocks,
    // then steps with the blocks read so far, then the end.
    virtual void progressBegin(const std::string& title, int range) { (void)title; (void)range; }
    virtual void progressStep(int value) { (void)value; }
    virtual void progressEnd() {}

    // The implementation in use; never null (the default one when none or
    // null was installed). The installer keeps the object alive while it is
    // installed.
    static AudioImportUi& get();
    static void install(AudioImportUi* ui);
};
