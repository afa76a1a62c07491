#pragma once
// Where the MIDI panel and the keyboard strip send their previews: a note-on
// for a key pressed or passed over, a program change for a chosen patch. The
// main window installs one that goes to the open project's sequencer; tests
// install a recorder. The default sends nothing.
//
// GUI thread only.

class MidiPreview {
public:
    virtual ~MidiPreview() = default;

    // Each value as the byte that goes out: channel 0..15, velocity and note
    // 0..127.
    virtual void sendNoteOn(unsigned char channel, unsigned char velocity, unsigned char note)
    {
        (void)channel;
        (void)velocity;
        (void)note;
    }
    virtual void sendProgramChange(unsigned char channel, unsigned char program)
    {
        (void)channel;
        (void)program;
    }

    // The one in use; never null (the default one when none or null was
    // installed). The installer keeps the object alive while it is installed.
    static MidiPreview& get();
    static void install(MidiPreview* preview);
};
