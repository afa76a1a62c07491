/*
 * A dialog that lists the audio devices with at least one input channel and those with at least
 * one output channel. It selects the current sequencer's devices, and on OK applies the chosen
 * pair to the current Sequencer. Each list position maps to a device index through inputDevices or
 * outputDevices. Each dialog adds itself to a shared list in build() and leaves it when closed or
 * destroyed, so closeAll() can destroy every open dialog.
 */
#include "playback/AudioSettingsDialog.h"

#include "playback/Sequencer.h"

#include <portaudio.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

namespace {

// Every open dialog, so that closing the project can close them all: a
// dialog left open would hand its devices to a sequencer that is gone.
std::vector<AudioSettingsDialog*>& openDialogs()
{
    // Built on first use and shared by every dialog.
    static std::vector<AudioSettingsDialog*> dialogs;
    return dialogs;
}

} // namespace

// The title argument is ignored; the dialog is always titled "Audio Settings".
AudioSettingsDialog::AudioSettingsDialog(wxWindow* parent, int id, const wxString& /*title*/,
                                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, "Audio Settings", position, size, style, "dialog")
{
    // Lists PortAudio's devices as they are at the moment the dialog is built.
    build(portAudioDevices());
}

// Takes the device list from the caller, with fixed title and style and no parent dependence.
AudioSettingsDialog::AudioSettingsDialog(wxWindow* parent, const std::vector<AudioDevice>& devices, int id,
                                         const wxString& /*title*/)
    : wxDialog(parent, id, "Audio Settings", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxDIALOG_NO_PARENT, "dialog")
{
    build(devices);
}

AudioSettingsDialog::~AudioSettingsDialog()
{
    auto& dialogs = openDialogs();
    // Removing the dialog again after onClose has already removed it does nothing.
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

std::vector<AudioDevice> AudioSettingsDialog::portAudioDevices()
{
    std::vector<AudioDevice> devices;
    // A negative count runs the loop zero times and yields an empty list.
    const PaDeviceIndex count = Pa_GetDeviceCount();   // negative while not initialised
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        AudioDevice device;
        // A device without info is still added, so each vector position stays equal to its
        // PortAudio index.
        if (info) {
            device.name = info->name ? info->name : "";
            device.inputChannels = info->maxInputChannels;
            device.outputChannels = info->maxOutputChannels;
        }
        devices.push_back(device);
    }
    return devices;
}

void AudioSettingsDialog::closeAll()
{
    // Iterates over a copy, because a destroyed dialog's destructor erases itself from the shared
    // list.
    const std::vector<AudioSettingsDialog*> dialogs = openDialogs();
    for (AudioSettingsDialog* dialog : dialogs)
        dialog->Destroy();
    // Destroy skips onClose, so the list is emptied here.
    openDialogs().clear();
}

std::size_t AudioSettingsDialog::openCount()
{
    return openDialogs().size();
}

void AudioSettingsDialog::build(const std::vector<AudioDevice>& devices)
{
    openDialogs().push_back(this);
    createControls();

    Sequencer* sequencer = Sequencer::getCurrent();
    // Without a sequencer both values are -1, which matches no index, so nothing is preselected.
    const int currentInput = sequencer ? sequencer->getInputDevice() : -1;
    const int currentOutput = sequencer ? sequencer->getOutputDevice() : -1;

    wxArrayString inputNames, outputNames;
    int inputSelection = wxNOT_FOUND, outputSelection = wxNOT_FOUND;
    // A device with both inputs and outputs appears in both lists. Example: devices [output only,
    // both, input only] give inputDevices {1, 2} and outputDevices {0, 1}.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const AudioDevice& device = devices[i];
        const wxString name = wxString::FromUTF8(device.name);
        wxLogMessage("%s", name);
        const int index = static_cast<int>(i);
        if (device.inputChannels >= 1) {
            // The selection is the list position before the name is appended. With current input 2
            // in the example, it is 1.
            if (index == currentInput)
                inputSelection = static_cast<int>(inputDevices.size());
            inputNames.Add(name);
            inputDevices.push_back(index);
        }
        if (device.outputChannels >= 1) {
            if (index == currentOutput)
                outputSelection = static_cast<int>(outputDevices.size());
            outputNames.Add(name);
            outputDevices.push_back(index);
        }
    }
    outputList->Set(outputNames);
    if (outputSelection != wxNOT_FOUND)
        outputList->SetSelection(outputSelection);
    inputList->Set(inputNames);
    if (inputSelection != wxNOT_FOUND)
        inputList->SetSelection(inputSelection);

    // Handlers are bound only after both lists are filled.
    okButton->Bind(wxEVT_BUTTON, &AudioSettingsDialog::onOk, this);
    cancelButton->Bind(wxEVT_BUTTON, &AudioSettingsDialog::onCancel, this);
    Bind(wxEVT_CLOSE_WINDOW, &AudioSettingsDialog::onClose, this);
}

void AudioSettingsDialog::createControls()
{
    mainSizer = new wxBoxSizer(wxHORIZONTAL);
    columnSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(columnSizer, 1, wxEXPAND);
    groupSizer = new wxBoxSizer(wxHORIZONTAL);
    columnSizer->Add(groupSizer, 1, wxEXPAND);

    inputBoxSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, "Input", wxDefaultPosition, wxDefaultSize,
                                                         0, "groupBox"),
                                         wxHORIZONTAL);
    // The list box is a child of the static box, as a static box sizer requires.
    inputList = new wxListBox(inputBoxSizer->GetStaticBox(), ID_InputList, wxPoint(5, 15), wxSize(121, 97), 0,
                              nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    inputBoxSizer->Add(inputList, 0, wxALIGN_CENTER_VERTICAL);
    groupSizer->Add(inputBoxSizer, 0, wxALIGN_CENTER_VERTICAL);

    outputBoxSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, "Output", wxDefaultPosition,
                                                          wxDefaultSize, 0, "groupBox"),
                                          wxHORIZONTAL);
    outputList = new wxListBox(outputBoxSizer->GetStaticBox(), ID_OutputList, wxPoint(5, 15), wxSize(121, 97), 0,
                               nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    outputBoxSizer->Add(outputList, 0, wxALIGN_CENTER_VERTICAL);
    groupSizer->Add(outputBoxSizer, 0, wxALIGN_CENTER_VERTICAL);

    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    okButton = new wxButton(this, ID_Ok, "OK", wxPoint(3, 3), wxSize(75, 25), 0, wxDefaultValidator, "OkButton_");
    cancelButton = new wxButton(this, ID_Cancel, "Cancel", wxPoint(84, 3), wxSize(75, 25), 0, wxDefaultValidator,
                                "CancelButton_");
    buttonSizer->Add(okButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    buttonSizer->Add(cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    columnSizer->Add(buttonSizer, 0, wxALIGN_RIGHT);

    SetTitle("Audio Settings");
    SetSizer(mainSizer);
    Layout();
    // Fit sizes the dialog to its controls, and SetSizeHints makes that size the minimum.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

// Applies the pair only when both lists have a selection; otherwise closes
// without change, as Cancel does. A machine without input devices has an
// empty input list: its output is applied alone (the stream then opens
// output-only).
void AudioSettingsDialog::onOk(wxCommandEvent&)
{
    const int output = outputList->GetSelection();
    const int input = inputList->GetSelection();
    const bool outputChosen = output >= 0 && output < static_cast<int>(outputDevices.size());
    const bool inputChosen = input >= 0 && input < static_cast<int>(inputDevices.size());
    if (outputChosen && (inputChosen || inputDevices.empty())) {
        if (Sequencer* sequencer = Sequencer::getCurrent())
            sequencer->setDevices(inputChosen ? inputDevices[input] : -1, outputDevices[output]);
        else
            wxLogError("Audio Settings: no project is open; the devices were not applied.");
    }
    Close();
}

void AudioSettingsDialog::onCancel(wxCommandEvent&)
{
    // Close sends the close event, so onClose unregisters and destroys the dialog.
    Close();
}

void AudioSettingsDialog::onClose(wxCloseEvent&)
{
    auto& dialogs = openDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    // The close is never vetoed: the dialog is always destroyed.
    Destroy();
}
