#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class KeSlave;
class WWSlave;

// The control-string builder: three pages of widgets, one per kind of command. It only builds
// widgets; WWSlave composes the command and writes it into the main window.
class WizardForm : public QWidget {
    Q_OBJECT
public:
    explicit WizardForm(KeSlave *mainLogic, QWidget *parent = nullptr, const char *name = nullptr,
                        Qt::WindowFlags fl = {});
    ~WizardForm() override;

    WWSlave *logic = nullptr; // owned
    KeSlave *mainLogic = nullptr;

    QTabWidget *TabWidget;

    QWidget *tab;
    QGroupBox *GroupBox6_2_2;
    QLabel *ExampleLabel;
    QGroupBox *GroupBox4;
    QPushButton *InsertTagButton;
    QComboBox *Mp3TagList;
    QGroupBox *GroupBox3;
    QPushButton *InsertTextButton;
    QLineEdit *ITextLineEdit;
    QGroupBox *GroupBox1;
    QComboBox *InterpretDir;
    QFrame *Line1;
    QPushButton *SkipCharButton;
    QPushButton *HoldCharButton;
    QPushButton *DropCharsUntilButton;
    QPushButton *HoldCharsUntilButton;
    QPushButton *BigCharButton;
    QPushButton *LittleCharButton;
    QPushButton *CloseButton;
    QPushButton *Numbering;
    QGroupBox *GroupBox5;
    QComboBox *EndAction;

    QWidget *tab_2;
    QLabel *TextLabel2;
    QGroupBox *GroupBox6_2;
    QLabel *FindReplacePreview; // object name "TextLabel4_2", as CasePreview
    QLabel *TextLabel3;
    QLabel *TextLabel1;
    QLineEdit *LineEditFind;
    QLineEdit *LineEditReplace;
    QPushButton *CloseButton2;

    QWidget *tab_3;
    QLabel *TextLabel_w3;
    QGroupBox *ButtonGroup_w3;
    QRadioButton *RadioButton1_w3;
    QRadioButton *RadioButton2_w3;
    QRadioButton *RadioButton3_w3;
    QRadioButton *RadioButton5_w3;
    QRadioButton *RadioButton4_w3;
    QRadioButton *RadioButton6_w3;
    QRadioButton *RadioButton7_w3;
    QLabel *TextLabel8_w3;
    QLabel *TextLabel7_w3;
    QLabel *TextLabel6_w3;
    QLabel *TextLabel5_w3;
    QLabel *TextLabel4_w3;
    QLabel *TextLabel3_w3;
    QLabel *TextLabel2_w3;
    QLabel *TextLabelx_w3;
    QGroupBox *GroupBox6_3;
    QLabel *CasePreview; // object name "TextLabel4_2"
    QPushButton *CloseButton3;
    // Normal forms and ASCII, a row below the seven modes.
    QRadioButton *RadioButton8_w3;
    QRadioButton *RadioButton9_w3;
    QRadioButton *RadioButton10_w3;

    QWidget *tab_4;
    QLabel *TextLabelPattern;
    QLineEdit *LineEditPattern;
    QLabel *TextLabelRegexReplace;
    QLineEdit *LineEditRegexReplace;
    QCheckBox *RegexIgnoreCase;
    QCheckBox *RegexFirstOnly;
    QCheckBox *RegexExtended;
    QLabel *TextLabelSample;
    QLineEdit *SampleName;
    QLabel *TextLabelSampleResult;
    QLabel *RegexSample; // what the command makes of SampleName, or why it is refused
    QGroupBox *GroupBox6_4;
    QLabel *RegexPreview;
    QPushButton *CloseButton4;

    // Dates: which date, its format (a common one or the user's own), and a sample.
    QWidget *tab_5;
    QGroupBox *DateKindGroup;
    QRadioButton *DateTakenRadio;
    QRadioButton *FileDateRadio;
    QLabel *TextLabelDateFormat;
    QComboBox *DateFormatList; // the common formats, then "Custom"
    QLabel *TextLabelDateCodes;
    QLineEdit *DateFormatEdit;
    QLabel *TextLabelDateSample;
    QLabel *DateSampleLabel; // the format written for the sample moment, or why it cannot be
    QPushButton *InsertDateButton;
    QGroupBox *GroupBox6_5;
    QLabel *DatePreview; // the position-dependent command, as ExampleLabel shows it
    QPushButton *CloseButton5;

    QCheckBox *ConcatenateCommands;
    QPushButton *undoThis;
    QPushButton *undoAll;
    QPushButton *SavePresetButton; // keeps the control string under a name

private:
    void buildPositionPage();
    void buildFindReplacePage();
    void buildCasePage();
    void buildRegexPage();
    void buildDatePage();
    void connectLogic();
};
