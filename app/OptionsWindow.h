#pragma once

// The options notebook: the one window in which the user edits the settings record. Six pages
// from dialog templates, OK, Cancel and Help below them; OK writes the record and the window's
// position, Cancel keeps nothing.

#include "CommandHandlerBase.h"
#include "ConnectionSettings.h"
#include "EditHandlerBase.h"
#include "FlyOverTextControl.h"
#include "FocusHandlerBase.h"
#include "ICheckBox.h"
#include "IComboBox.h"
#include "IEntryField.h"
#include "IFlyOverHelpHandler.h"
#include "IFrameWindow.h"
#include "IHelpWindow.h"
#include "IMultiCellCanvas.h"
#include "INotebook.h"
#include "IPushButton.h"
#include "ISetCanvas.h"
#include "IStaticText.h"
#include "ITextSpinButton.h"
#include "SelectHandlerBase.h"

class MainWindow;

inline constexpr const char* optionsWindowApplication = "Options Window";

class OptionsWindow : public IFrameWindow,
                      public CommandHandlerBase,
                      public FocusHandlerBase,
                      public SelectHandlerBase,
                      public EditHandlerBase {
public:
    explicit OptionsWindow(MainWindow* owner);
    ~OptionsWindow() override;

    // Shows the path warning unless the directory field names an existing directory.
    void checkDirectory();
    // The Serial Line page back to its defaults; the settings record stays as it is.
    void resetSerialLine();

    FlyOverTextControl flyOverText;
    IFlyOverHelpHandler flyOverHelp;
    bool constructed = false;
    MainWindow* mainWindow;
    IMultiCellCanvas clientCanvas;
    INotebook notebook;
    IFrameWindow connectionPage;
    IFrameWindow cameraPage;
    IFrameWindow transferPage;
    IFrameWindow preferencesPage;
    IFrameWindow scriptsPage;
    IFrameWindow serialLinePage;
    IComboBox cameraList;
    ICheckBox advancedComPortBox;
    ITextSpinButton comPortList;
    IEntryField deviceNameField;
    ITextSpinButton speedList;
    IComboBox buffersList;
    ITextSpinButton timeoutList;
    ITextSpinButton pauseList;
    ICheckBox ignoreMemoryCardBox;
    ICheckBox convertKdcBox;
    ICheckBox alternateStartupBox;
    ICheckBox keepThumbnailsBox;
    ICheckBox lcdDisplayBox;
    ITextSpinButton dtrList;
    ITextSpinButton rtsList;
    ICheckBox ctsBox;
    ICheckBox dsrBox;
    ICheckBox dcdBox;
    ICheckBox inputDsrBox;
    ICheckBox transmitFlowBox;
    ICheckBox receiveFlowBox;
    IPushButton resetButton;
    IEntryField directoryField;
    IStaticText pathWarning;
    ICheckBox deleteFailedBox;
    ICheckBox autoConnectBox;
    ICheckBox thumbnailBox;
    ICheckBox thumbnail4BitBox;
    ICheckBox thumbnail24BitBox;
    ICheckBox autoTransferBox;
    ICheckBox overwriteBox;
    ICheckBox deleteAfterTransferBox;
    ICheckBox scriptAfterConnectingBox;
    IEntryField scriptAfterConnectingField;
    ICheckBox scriptAfterTransferBox;
    IEntryField scriptAfterTransferField;
    ICheckBox scriptAfterDeleteBox;
    IEntryField scriptAfterDeleteField;
    ICheckBox scriptNoMoreImagesBox;
    IEntryField scriptNoMoreImagesField;
    ICheckBox scriptDisconnectBox;
    IEntryField scriptDisconnectField;
    ISetCanvas buttonCanvas;
    IPushButton okButton;
    IPushButton cancelButton;
    IPushButton helpButton;
    IHelpWindow helpWindow;
    ConnectionSettings* settings;

    // The handlers, reachable for the tests that drive them directly.
    bool command(ICommandEvent& event) override;
    bool focusLost(IControlEvent& event) override;
    bool enter(IControlEvent& event) override;
    bool select(IControlEvent& event) override;
    bool contentsChanged(IControlEvent& event) override;

private:
    struct Script {
        ICheckBox& box;
        IEntryField& field;
    };
    Script scripts(int index);
    void fillControls();
    void placeWindow();
    void acceptOptions();
    void applyCameraType();
};
