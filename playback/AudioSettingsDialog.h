#pragma once
// The audio device choice: input and output devices side by side, the
// current sequencer's devices preselected. Modeless: OK hands the chosen
// pair to the current sequencer (which opens them at the next Play), and OK,
// Cancel and the close box all destroy the dialog.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxListBox;
class wxStaticBoxSizer;

// One entry of the audio library's device table.
struct AudioDevice {
    std::string name;
    int inputChannels = 0;
    int outputChannels = 0;
};

class AudioSettingsDialog : public wxDialog {
public:
    enum { ID_InputList = 1009, ID_OutputList = 1010, ID_Ok = 1011, ID_Cancel = 1012 };

    AudioSettingsDialog(wxWindow* parent, int id = 1, const wxString& title = "Audio Settings",
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxDIALOG_NO_PARENT);
    // The same with a device table of the caller's (index = device number).
    AudioSettingsDialog(wxWindow* parent, const std::vector<AudioDevice>& devices, int id = 1,
                        const wxString& title = "Audio Settings");
    ~AudioSettingsDialog() override;

    // PortAudio's devices (empty while PortAudio is not initialised).
    static std::vector<AudioDevice> portAudioDevices();
    // Closes every open audio settings dialog (the project they act on closes).
    static void closeAll();
    static std::size_t openCount();

    wxListBox* getInputList() const { return inputList; }
    wxListBox* getOutputList() const { return outputList; }
    wxButton* getOkButton() const { return okButton; }
    wxButton* getCancelButton() const { return cancelButton; }
    const std::vector<int>& getInputDevices() const { return inputDevices; }
    const std::vector<int>& getOutputDevices() const { return outputDevices; }

private:
    void build(const std::vector<AudioDevice>& devices);
    void createControls();
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    wxButton* cancelButton = nullptr;
    wxButton* okButton = nullptr;
    wxBoxSizer* buttonSizer = nullptr;
    wxListBox* outputList = nullptr;
    wxStaticBoxSizer* outputBoxSizer = nullptr;
    wxListBox* inputList = nullptr;
    wxStaticBoxSizer* inputBoxSizer = nullptr;
    wxBoxSizer* groupSizer = nullptr;
    wxBoxSizer* columnSizer = nullptr;
    wxBoxSizer* mainSizer = nullptr;
    std::vector<int> inputDevices;
    std::vector<int> outputDevices;
};
