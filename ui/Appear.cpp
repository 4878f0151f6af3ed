// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appear.h"

#include "platform/desktop/HelpViewer.h"
#include "platform/desktop/SystemColors.h"
#include "ui/FontChooser.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <algorithm>

namespace {

// Lets the user choose colours and fonts for a main window and an events list, previewing each
// choice in a sample pane. The combo's index decides what the pane shows and which public field
// the Change button edits: PickColor or PickFont runs a chooser, writes the answer to that field
// and refreshes the pane through SetPane. The pane's last colour and font are kept, and later
// selections build on them. The public fields must be filled before the dialog is shown, because
// showEvent loads them through FormActivate. Edits reach the fields at once and Cancel does not
// roll them back, so the result of exec() matters.
constexpr int HelpContext = 7;

// The elements of ColorsCombo, by index.
enum : int
{
    // The values must follow the order of addItems in the constructor, and the colour elements
    // must stay together as 0 to 3, because ChangeColorButtonClick tests them as a range.
    WindowBackground = 0,
    ButtonsCaptionsColour = 1,
    EventsListBackground = 2,
    EventsListItemsColours = 3,
    ButtonsCaptionsFont = 4,
    EventsListItemsFont = 5,
};

std::optional<TColor> RunColorDialog(TColor Preset, QWidget *Parent)
{
    // The preset is resolved against a palette, so a system colour opens the dialog at its present
    // shade.
    const QColor Chosen =
        QColorDialog::getColor(ToQColor(Preset, Parent ? Parent->palette() : QPalette()), Parent);
    // QColorDialog reports a cancel as an invalid colour.
    if (!Chosen.isValid())
        return std::nullopt;
    return FromQColor(Chosen);
}

QPushButton *MakeButton(QWidget *Parent, const QString &Text, const char *Picture, int Left, int Width)
{
    return PictureButton(Parent, Picture, Text, {Left, 160, Width, 25});
}

// The combo keeps its size, so a substituted, wider face is narrowed (then made smaller)
// in the edit field until every item shows whole there; the drop-down keeps the face.
void FitEditField(QComboBox *Combo)
{
    // The style works out the edit field from these values, so the option has to describe an
    // editable combo of the real size, with its rectangle starting at the combo's own origin.
    QStyleOptionComboBox Opt;
    Opt.initFrom(Combo);
    Opt.editable = true;
    Opt.frame = Combo->hasFrame();
    Opt.rect = QRect(QPoint(0, 0), Combo->size());
    // The edit's own margins and the cursor take a few pixels of the field.
    const int Room =
        Combo->style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, Combo).width() - 6;
    auto Widest = [Combo](const QFont &Font) {
        const QFontMetrics Metrics(Font);
        int Width = 0;
        for (int I = 0; I < Combo->count(); ++I)
            Width = std::max(Width, Metrics.horizontalAdvance(Combo->itemText(I)));
        return Width;
    };
    QFont Font = Combo->font();
    // Tries 95, 90, 85, 80 and 75 percent, measuring before each step, so a face that already fits
    // is left alone. If 75 is still too wide, that stretch is kept and the size is reduced next.
    for (int Stretch = 95; Widest(Font) > Room && Stretch >= 75; Stretch -= 5)
        Font.setStretch(Stretch);
    // Half-point steps that end at 6 points even if the text is still too wide: from 8 points that
    // is 7.5, 7, 6.5 and 6. A font sized in pixels reports -1 here and is not shrunk.
    while (Widest(Font) > Room && Font.pointSizeF() > 6.0)
        Font.setPointSizeF(Font.pointSizeF() - 0.5);
    Combo->lineEdit()->setFont(Font);
}

// The frame line runs through the middle of the caption, as the dialog is laid out: a
// style that draws it below the caption would have the preview pane cross it.
class TViewGroup : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter Painter(this);
        QStyleOptionGroupBox Opt;
        initStyleOption(&Opt);
        const QFontMetrics Metrics(font());
        const int Flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        // The 4 extra pixels are a gap of 2 on either side of the text: a title 30 wide gets a
        // rectangle 34 wide from x = 8, with its text starting at x = 10.
        const QRect Caption(8, 0, Metrics.horizontalAdvance(title()) + 4, Metrics.height());

        QStyleOptionFrame Frame;
        // Copies just the base part that both option types share, such as state and palette; the
        // frame's own fields have to be copied one by one.
        Frame.QStyleOption::operator=(Opt);
        Frame.features = Opt.features;
        Frame.lineWidth = Opt.lineWidth;
        Frame.midLineWidth = Opt.midLineWidth;
        // Styles place the line inside the rectangle they are given; where is found by drawing it once.
        Frame.rect = rect();
        Frame.rect.setTop(Caption.center().y() - FrameLineOffset(Frame));
        Painter.drawPrimitive(QStyle::PE_FrameGroupBox, Frame);

        // Must come after the frame and before the text: it wipes out the piece of line behind the
        // caption.
        Painter.fillRect(Caption, palette().brush(backgroundRole()));
        Painter.drawItemText(Caption.adjusted(2, 0, 0, 0), Flags, palette(), isEnabled(), title(),
                             QPalette::WindowText);
    }

private:
    // Draws the frame on a transparent image of the same size and returns the first painted row,
    // counted from the top. If nothing was painted the result is 0, which puts the frame's top at
    // the caption's centre.
    int FrameLineOffset(const QStyleOptionFrame &Frame) const
    {
        QImage Probe(Frame.rect.size(), QImage::Format_ARGB32_Premultiplied);
        Probe.fill(Qt::transparent);
        QPainter Painter(&Probe);
        style()->drawPrimitive(QStyle::PE_FrameGroupBox, &Frame, &Painter, this);
        Painter.end();
        // The middle column keeps clear of the corners, which a style may round.
        const int X = Probe.width() / 2;
        for (int Y = 0; Y < Probe.height(); ++Y)
            if (qAlpha(Probe.pixel(X, Y)) != 0)
                return Y;
        return 0;
    }
};

} // namespace

TAppearanceForm::TAppearanceForm(int32_t OptX, int32_t OptY, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Kestrun Appearance"));
    // Set before the children are made, since the width of HideMenuBox below depends on the font
    // it inherits.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(294, 192);

    CoplorsGroup = new TViewGroup(QStringLiteral("View"), this);
    CoplorsGroup->setGeometry(8, 8, 281, 105);

    ColorsCombo = new QComboBox(CoplorsGroup);
    ColorsCombo->setGeometry(8, 24, 145, 21);
    ColorsCombo->setEditable(true);
    // Typing only edits the field: it neither adds items nor completes to one.
    ColorsCombo->setInsertPolicy(QComboBox::NoInsert);
    // The completer belongs to the line edit, so this works only after setEditable(true).
    ColorsCombo->setCompleter(nullptr);
    ColorsCombo->addItems(
        {QStringLiteral("Window background"), QStringLiteral("Buttons captions colour"),
         QStringLiteral("Events list background"), QStringLiteral("Events list items colours"),
         QStringLiteral("Buttons captions font"), QStringLiteral("Events list items font")});

    ChangeColorButton = new QPushButton(QStringLiteral("Change "), CoplorsGroup);
    ChangeColorButton->setGeometry(8, 56, 65, 25);
    ChangeColorButton->setToolTip(QStringLiteral("Change selected element color"));

    SamplePane = new QLabel(QStringLiteral("Text Text Text"), CoplorsGroup);
    SamplePane->setGeometry(160, 16, 105, 81);
    SamplePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SamplePane->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour that SetPane gives it.
    SamplePane->setAutoFillBackground(true);

    HideMenuBox = new QCheckBox(QStringLiteral("Hide Menu and titlebar"), this);
    // 153 is the least width; a label that needs 170 in the current face gets 170 rather than
    // being cut off.
    HideMenuBox->setGeometry(8, 128, std::max(153, HideMenuBox->sizeHint().width()), 17);

    BitBtn1 = MakeButton(this, QStringLiteral("OK"), "ok", 12, 81);
    BitBtn1->setDefault(true);
    BitBtn2 = MakeButton(this, QStringLiteral("Cancel"), "cancel", 112, 81);
    BitBtn3 = MakeButton(this, QStringLiteral("&Help"), "help", 212, 73);

    setTabOrder(ColorsCombo, ChangeColorButton);
    setTabOrder(ChangeColorButton, HideMenuBox);
    setTabOrder(HideMenuBox, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);

    ChooseColor = RunColorDialog;
    ChooseFont = TFontChooser::GetFont;

    // clicked comes from the user, not from setChecked, so loading the box in FormActivate does
    // not write back to HideMenu.
    connect(HideMenuBox, &QCheckBox::clicked, this, &TAppearanceForm::HideMenuBoxClick);
    // activated is the user's choice (list, arrow keys, wheel); FormActivate's own selection stays quiet.
    connect(ColorsCombo, &QComboBox::activated, this, &TAppearanceForm::ColorsComboChange);
    // textEdited is not sent for setText, so ColorsComboEdited can restore the text without
    // calling itself again.
    connect(ColorsCombo->lineEdit(), &QLineEdit::textEdited, this, &TAppearanceForm::ColorsComboEdited);
    connect(ChangeColorButton, &QPushButton::clicked, this, &TAppearanceForm::ChangeColorButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TAppearanceForm::BitBtn3Click);
    auto *Help = new QShortcut(QKeySequence::HelpContents, this);
    connect(Help, &QShortcut::activated, this, &TAppearanceForm::BitBtn3Click);

    FormCreate(OptX, OptY);
    SetPane(m_paneColor, m_paneFont);
}

void TAppearanceForm::FormCreate(int32_t OptX, int32_t OptY)
{
    move(OptX, OptY);
}

void TAppearanceForm::FormActivate()
{
    ColorsCombo->setFocus(Qt::OtherFocusReason);
    ColorsCombo->setCurrentIndex(WindowBackground);
    // The pane keeps the face and size the last selection gave it.
    TFontDesc Font = m_paneFont;
    // The opening view shows text in the main font's colour, whereas choosing the same element by
    // hand gives the plain swatch of ColorsComboChange.
    Font.Color = MainFont.Color;
    SetPane(MainWindowColor, Font);
    HideMenuBox->setChecked(HideMenu);
}

void TAppearanceForm::HideMenuBoxClick()
{
    HideMenu = HideMenuBox->isChecked();
}

void TAppearanceForm::ColorsComboChange()
{
    switch (ColorsCombo->currentIndex()) {
    case WindowBackground: {
        // Text in the background colour: the pane becomes a plain swatch.
        TFontDesc Font = m_paneFont;
        Font.Color = MainWindowColor;
        SetPane(MainWindowColor, Font);
        break;
    }
    case ButtonsCaptionsColour:
    case ButtonsCaptionsFont:
        SetPane(clBtnFace, MainFont);
        break;
    case EventsListBackground:
    case EventsListItemsColours:
    case EventsListItemsFont:
        SetPane(ListColor, ListFont);
        break;
    // Index -1, the state after typing, leaves the pane as it was.
    default:
        break;
    }
}

void TAppearanceForm::ChangeColorButtonClick()
{
    const int Index = ColorsCombo->currentIndex();
    // After typing the index is -1, which matches neither test, so the button does nothing.
    if (Index >= WindowBackground && Index <= EventsListItemsColours)
        PickColor();
    else if (Index == ButtonsCaptionsFont || Index == EventsListItemsFont)
        PickFont();
}

void TAppearanceForm::PickColor()
{
    // Read once, so that the field written and the preview drawn after the chooser closes belong
    // to the same element.
    const int Index = ColorsCombo->currentIndex();
    TColor *Field = nullptr;
    switch (Index) {
    case WindowBackground:
        Field = &MainWindowColor;
        break;
    case ButtonsCaptionsColour:
        Field = &MainFont.Color;
        break;
    case EventsListBackground:
        Field = &ListColor;
        break;
    case EventsListItemsColours:
        Field = &ListFont.Color;
        break;
    default:
        return;
    }
    // An empty chooser function counts as a cancel, and the field stays unchanged.
    const std::optional<TColor> Chosen = ChooseColor ? ChooseColor(*Field, this) : std::nullopt;
    if (!Chosen)
        return;
    *Field = *Chosen;

    // Only the text colour is replaced; the pane keeps its current face, size and styles.
    TFontDesc Font = m_paneFont;
    switch (Index) {
    case WindowBackground:
        Font.Color = MainWindowColor;
        SetPane(MainWindowColor, Font);
        break;
    case ButtonsCaptionsColour:
        Font.Color = MainFont.Color;
        SetPane(clBtnFace, Font);
        break;
    // Serves both events list colours, since any other index has already returned above.
    default:
        Font.Color = ListFont.Color;
        SetPane(ListColor, Font);
        break;
    }
}

void TAppearanceForm::PickFont()
{
    TFontDesc *Field = nullptr;
    switch (ColorsCombo->currentIndex()) {
    case ButtonsCaptionsFont:
        Field = &MainFont;
        break;
    case EventsListItemsFont:
        Field = &ListFont;
        break;
    default:
        return;
    }
    const std::optional<TFontDesc> Chosen = ChooseFont ? ChooseFont(*Field, this) : std::nullopt;
    if (!Chosen)
        return;
    *Field = *Chosen;
    // The whole description is replaced, colour included, so choosing a font can also change the
    // element's text colour. The pane's background stays.
    SetPane(m_paneColor, *Chosen);
}

void TAppearanceForm::BitBtn3Click()
{
    ShowHelpTopic(HelpContext);
}

void TAppearanceForm::showEvent(QShowEvent *Event)
{
    // At the first showing, not at start: each narrower face it tries loads a font (a few
    // milliseconds and a font file resident in every start otherwise).
    if (!m_editFieldFitted) {
        FitEditField(ColorsCombo);
        m_editFieldFitted = true;
    }
    QDialog::showEvent(Event);
    // Each showing, not a return from the minimised state.
    if (!Event->spontaneous())
        FormActivate();
}

// A palette change can arrive while the constructor is still running, hence the check for
// SamplePane. SetPane changes the palette of the label alone, so it does not bring the dialog back
// here.
void TAppearanceForm::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // System colours in the preview follow a new desktop palette.
    if (Event->type() == QEvent::PaletteChange && SamplePane)
        SetPane(m_paneColor, m_paneFont);
}

void TAppearanceForm::ColorsComboEdited()
{
    // Typing leaves no element selected, but the typed text stays in the field.
    if (ColorsCombo->currentIndex() != -1) {
        QLineEdit *Edit = ColorsCombo->lineEdit();
        // Selecting -1 clears the field, so text and cursor are saved first and put back after.
        // Typing a letter into "Window background" takes the index from 0 to -1; the next key
        // finds -1 and skips this.
        const QString Text = Edit->text();
        const int Cursor = Edit->cursorPosition();
        ColorsCombo->setCurrentIndex(-1);
        Edit->setText(Text);
        Edit->setCursorPosition(Cursor);
    }
    ColorsComboChange();
}

void TAppearanceForm::SetPane(TColor Color, const TFontDesc &Font)
{
    // The unresolved TColor is kept, so changeEvent can resolve a system colour again under a new
    // palette.
    m_paneColor = Color;
    m_paneFont = Font;
    QPalette Pal = SamplePane->palette();
    // Resolved against the dialog's palette, because the label's own Window and WindowText are
    // overwritten here.
    Pal.setColor(QPalette::Window, ToQColor(Color, palette()));
    Pal.setColor(QPalette::WindowText, ToQColor(Font.Color, palette()));
    SamplePane->setPalette(Pal);
    SamplePane->setFont(ToQFont(Font));
}
