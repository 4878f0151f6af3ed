// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KsLstBox.h"

#include "core/Struct.h"
#include "ui/KsLstBoxAccessible.h"
#include "platform/desktop/SystemColors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontMetrics>
#include <QPen>
#include <algorithm>
#include <exception>
#include <limits>

namespace {

// Index arithmetic runs in 64 bits; the stored fields stay 32-bit.
int32_t Clamp32(int64_t Value)
{
    // Saturates instead of wrapping: a scroll maximum of 2147483647 raised by one stays
    // 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Rows taller than any screen gain nothing and would overflow the row rectangles.
constexpr int64_t MaxItemHeight = 0x7FFF;

} // namespace

// ---------------------------------------------------------------------------------------------
// TTransBevel

TTransBevel::TTransBevel(TKsListView *AOwner) : QWidget(AOwner)
{
    // The frame never takes the keyboard focus; a left press on it gives the focus to the list, in
    // MouseDown.
    setFocusPolicy(Qt::NoFocus);
}

// Looks the parent up at each call. The cast gives null when the parent is not a list, which is
// why each handler tests the result before it forwards anything.
TKsListView *TTransBevel::ListView() const
{
    return qobject_cast<TKsListView *>(parentWidget());
}

// Paints only the four edge strips, so the rows the list has drawn underneath stay visible inside
// them.
void TTransBevel::paintEvent(QPaintEvent *)
{
    const int W = width();
    const int H = height();
    if (W <= 0 || H <= 0)
        return;
    QPainter Painter(this);
    const QColor Shadow = ToQColor(clBtnShadow, palette());
    const QColor Light = ToQColor(clBtnHighlight, palette());
    // Up the left edge and along the top, each line without its end point: the bottom-left
    // corner is shadow, the top-right one highlight.
    Painter.fillRect(0, 0, 1, H, Shadow);
    // In a frame of 100 by 50 the top strip covers x 0 to 98, the right one y 0 to 48 and the
    // bottom one x 1 to 99, so no pixel gets both colours.
    Painter.fillRect(0, 0, W - 1, 1, Shadow);
    Painter.fillRect(W - 1, 0, 1, H - 1, Light);
    Painter.fillRect(1, H - 1, W - 1, 1, Light);
}

// The point is mapped to the list's coordinates, which PointerPress works in. Accepting the event
// keeps Qt from also passing it up to the list, which would then handle one press twice.
void TTransBevel::mousePressEvent(QMouseEvent *Event)
{
    Event->accept();
    if (TKsListView *List = ListView())
        List->PointerPress(Event, mapToParent(Event->position().toPoint()));
}

// The widget that took the press also gets the release, so the point can lie outside the list;
// PointerRelease tests for that before it counts a click.
void TTransBevel::mouseReleaseEvent(QMouseEvent *Event)
{
    Event->accept();
    if (TKsListView *List = ListView())
        List->PointerRelease(Event, mapToParent(Event->position().toPoint()));
}

// Qt delivers the second press of a double-click here and not to mousePressEvent, so the list
// learns of that press only by this path.
void TTransBevel::mouseDoubleClickEvent(QMouseEvent *Event)
{
    Event->accept();
    if (TKsListView *List = ListView())
        List->PointerDoubleClick(Event, mapToParent(Event->position().toPoint()));
}

void TTransBevel::mouseMoveEvent(QMouseEvent *Event)
{
    // Movement stays with the frame: accepting it keeps it from reaching the list.
    Event->accept();
}

// ---------------------------------------------------------------------------------------------
// TKsListView

TKsListView::TKsListView(QWidget *Parent) : QWidget(Parent)
{
    // The factory must be registered before an accessible interface for this control is asked for.
    InstallListAccessibility();
    // The window's own vertical scroll bar; it lies outside the client area.
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    // Opaque, so that redrawing the bar does not repaint the rows beside it.
    m_scrollBar->setAutoFillBackground(true);
    m_scrollBar->setSingleStep(1);
    // Hidden until ApplyScrollState finds room to scroll; meanwhile ClientRect gives the rows the
    // full width.
    m_scrollBar->hide();
    // The slider signals only the release of its thumb; the filter catches the release of the
    // arrows and the page area.
    m_scrollBar->installEventFilter(this);
    // Qt raises this after moving the slider position but before the value follows. The setValue
    // in ApplyScrollState replaces that position, so the arithmetic of WMVScroll decides where the
    // thumb lands.
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &TKsListView::ScrollBarAction);
    connect(m_scrollBar, &QAbstractSlider::sliderReleased, this, [this] { WMVScroll(SB_ENDSCROLL, 0); });
    // A value set without an action ("Scroll here") is a thumb position request.
    connect(m_scrollBar, &QAbstractSlider::valueChanged, this, [this](int Value) {
        // Without the test, the clamped value that a push shows would come back as a request and
        // overwrite TopIndex.
        if (!m_pushing)
            WMVScroll(SB_THUMBPOSITION, Value);
    });

    // SetBorderStyle and LayoutChildren both dereference the frame, so it has to exist before
    // either is called.
    FrameBevel = new TTransBevel(this);
    FrameBevel->setVisible(true);
    LayoutChildren();

    m_color = clBtnFace;
    // The toolkit's form of m_font, kept for painting and for measuring tips; SetFont renews the
    // two together.
    m_qfont = ToQFont(m_font);
    setCursor(Qt::ArrowCursor);
    // m_borderStyle starts as bsNone, so this counts as a change and passes the equality test in
    // the setter.
    SetBorderStyle(bsSingle);
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer erases the background before a paint, so paintEvent has to fill the whole
    // client area, the part below the last row included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Still being built, the control has no window to push the scroll state to.
    AssignList(new TAlarmList(nullptr), false);
    OnGetItemText = [this](TAlarmList *AList, int32_t Index) { return DefaultItemText(AList, Index); };
}

TKsListView::~TKsListView()
{
    // The bar is a child widget and is destroyed later, by the base class. Cutting it off first
    // keeps its late events and signals from reaching a list that is already half destroyed.
    m_scrollBar->removeEventFilter(this);
    m_scrollBar->disconnect(this);
    delete List;
    List = nullptr;
}

int32_t TKsListView::ItemHeightFor(int32_t Size)
{
    const int64_t S = Size;
    // The division truncates toward zero, so the sign of the size matters: 9 gives 18 - 1 = 17
    // pixels, -9 gives 18 + 1 = 19. The 64-bit copy keeps the doubling from overflowing near the
    // 32-bit limits.
    const int64_t H = (S < 0 ? -2 * S : 2 * S) - S / 5;
    // Size 0 gives 0; every row division needs at least one pixel.
    return static_cast<int32_t>(std::clamp<int64_t>(H, 1, MaxItemHeight));
}

int32_t TKsListView::RowHeight() const
{
    // ItemHeight is a public field and could be set to 0 from outside; the floor keeps the
    // divisions by it valid.
    return std::max<int32_t>(ItemHeight, 1);
}

int32_t TKsListView::VisibleRows() const
{
    // Whole rows only: a height of 100 with 15-pixel rows gives 6, and the 10 pixels left over
    // show part of a seventh. A control lower than one row gives 0.
    return height() / RowHeight();
}

int32_t TKsListView::RowAt(int Y) const
{
    // With 15-pixel rows and TopIndex 10, y 47 gives 3 + 10 = 13. The result is not checked
    // against the list: below the last row it is ItemCount or more.
    return Clamp32(int64_t(Y / RowHeight()) + TopIndex);
}

QScrollBar *TKsListView::ScrollBar() const
{
    return m_scrollBar;
}

QRect TKsListView::ClientRect() const
{
    // isHidden reads the bar's own flag, so the width is right even before the list is shown, when
    // isVisible would be false in either case.
    const int Bar = m_scrollBar->isHidden() ? 0 : m_scrollBar->sizeHint().width();
    return QRect(0, 0, std::max(width() - Bar, 0), height());
}

// The bar is placed even while hidden, ready to appear. The frame follows ClientRect, so this must
// run again whenever the bar comes or goes.
void TKsListView::LayoutChildren()
{
    const int Bar = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - Bar, 0, Bar, height());
    FrameBevel->setGeometry(ClientRect());
}

// ---- list and scroll state

void TKsListView::SetItemList(TAlarmList *AList)
{
    AssignList(AList, parentWidget() != nullptr);
}

// The old list is freed before the new one is taken over. FocusIndex and TopIndex keep their
// values; only the scroll record starts again from 0.
void TKsListView::AssignList(TAlarmList *AList, bool Push)
{
    // Handing over the list already held must not free it.
    if (AList != List)
        delete List;
    List = AList;
    // Row -1 reports a reset of the whole list. It is sent after List has been switched, so that a
    // reader answering the event finds the new rows.
    ListRowsChanged(this, -1, false);
    ScrollState.nMin = 0;
    // The index of the last row, not a count: 10 items give 9, while one item and none both give
    // 0.
    ScrollState.nMax = std::max(ItemCount() - 1, 0);
    ScrollState.nPos = 0;
    if (Push)
        PushScrollState();
}

void TKsListView::ClearItems()
{
    // Leaves no list at all rather than an empty one, so AddItem returns -1 until another list is
    // set.
    SetItemList(nullptr);
}

int32_t TKsListView::ItemCount() const
{
    return List ? List->Count() : 0;
}

TAlarm *TKsListView::GetItem(int32_t Index) const
{
    return List ? List->Get(Index) : nullptr;
}

int32_t TKsListView::AddItem(TAlarm *Item)
{
    if (!List)
        return -1;
    // A changed count is the sign that the item went in; only then are the accessible rows made
    // anew.
    const int32_t Before = List->Count();
    const int32_t At = List->AddSorted(Item);
    if (List->Count() != Before)
        ListRowsChanged(this, At, true);
    // Raised even for a refused item: the range then runs one past the list.
    ScrollState.nMax = Clamp32(int64_t(ScrollState.nMax) + 1);
    PushScrollState();
    return At;
}

void TKsListView::DeleteItem(int32_t Index)
{
    if (!List)
        throw EListError(Index);
    // If this throws, nothing below runs and the scroll record stays as it was.
    List->Delete(Index);
    List->Pack();
    // Sent once the list has shrunk; Index is the place the item had before.
    ListRowsChanged(this, Index, false);
    // From 0 this goes to -1, which ApplyScrollState takes as no room to move: the bar is hidden
    // with the range 0 to 0.
    ScrollState.nMax = Clamp32(int64_t(ScrollState.nMax) - 1);
    PushScrollState();
}

void TKsListView::CreateWnd()
{
    if (m_windowCreated)
        return;
    m_windowCreated = true;
    // The row height must be set before the page is divided by it. Size 8 gives 16 - 1 = 15
    // pixels, so a control 150 high gets a page of 10, which resizeEvent does not renew.
    ItemHeight = ItemHeightFor(m_font.Size);
    ScrollState.nPage = static_cast<uint32_t>(height() / ItemHeight);
    // The bar starts out showing the record rather than a range of its own.
    ApplyScrollState();
}

void TKsListView::PushScrollState()
{
    // CreateWnd ends in ApplyScrollState itself, so on either branch the bar is brought up to date
    // once.
    if (!m_windowCreated)
        CreateWnd();
    else
        ApplyScrollState();
}

void TKsListView::ApplyScrollState()
{
    const SCROLLINFO &S = ScrollState;
    // Thumb positions run from nMin to nMax - nPage + 1 (to nMax for a page of 0); the bar is
    // hidden when that leaves no room to move.
    const int64_t Last = int64_t(S.nMax) - std::max<int64_t>(int64_t(S.nPage) - 1, 0);
    // With nMax 29 and a page of 10, Last is 29 - 9 = 20 and the thumb runs from 0 to 20. With
    // nMax 9 it is 0, no more than nMin, and the bar goes.
    const bool Needed = int64_t(S.nMin) < Last;
    // Never below nMin, because std::clamp further down needs its bounds in order.
    const int32_t Max = Clamp32(std::max<int64_t>(Last, S.nMin));
    // Changing the range can raise valueChanged just as setting the value can, so the flag covers
    // all three calls.
    m_pushing = true;
    m_scrollBar->setRange(S.nMin, Max);
    m_scrollBar->setPageStep(Clamp32(int64_t(S.nPage)));
    // Out-of-range positions show at the nearer end; nPos itself is kept.
    m_scrollBar->setValue(std::clamp(S.nPos, S.nMin, Max));
    m_pushing = false;
    // Equal flags mean the bar is in the wrong state: hidden though needed, or shown though not.
    // Changing it alters the client width, so the frame is laid out and the rows are painted
    // again.
    if (m_scrollBar->isHidden() == Needed) {
        m_scrollBar->setVisible(Needed);
        LayoutChildren();
        update();
    }
}

// Turns the slider's actions into scroll requests. Only a thumb move carries a position; the other
// requests pass 0, which WMVScroll ignores for them.
void TKsListView::ScrollBarAction(int Action)
{
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
        WMVScroll(SB_LINEDOWN, 0);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        WMVScroll(SB_LINEUP, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        WMVScroll(SB_PAGEDOWN, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        WMVScroll(SB_PAGEUP, 0);
        break;
    case QAbstractSlider::SliderToMinimum:
        WMVScroll(SB_TOP, 0);
        break;
    case QAbstractSlider::SliderToMaximum:
        WMVScroll(SB_BOTTOM, 0);
        break;
    case QAbstractSlider::SliderMove:
        // The whole position, not its low 16 bits: a list of more than 32767 events still
        // scrolls to its end.
        WMVScroll(SB_THUMBTRACK, m_scrollBar->sliderPosition());
        break;
    default:
        break;
    }
}

// Works out the new top row from the request, writes it to TopIndex and nPos together, then pushes
// the record, paints and reports the scroll. The order matters: both the bar and the paint read
// what was just stored.
void TKsListView::WMVScroll(TScrollCode Code, int32_t Pos)
{
    const int64_t C = ItemCount();
    const int64_t V = VisibleRows();
    const int64_t Top = TopIndex;
    const int64_t Page = ScrollState.nPage;
    int64_t New = Top;
    switch (Code) {
    case SB_LINEUP:
        if (Top > 0)
            New = Top - 1;
        break;
    case SB_LINEDOWN:
        // C - V is the top row that puts the last item at the bottom of the view: 30 rows with 10
        // visible stop at 20.
        if (C - V > Top)
            New = Top + 1;
        break;
    case SB_PAGEUP:
        New = Top > Page ? Top - Page : 0;
        break;
    case SB_PAGEDOWN:
        // Moves a full page only while more than a page remains. With 30 rows, 10 visible and a
        // page of 10, top 5 goes to 15, but top 12 goes to 20.
        New = C - V - Page > Top ? Top + Page : C - V;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Taken as it comes: the bar only gives positions within the range ApplyScrollState set.
        New = Pos;
        break;
    case SB_TOP:
        New = 0;
        break;
    case SB_BOTTOM:
        New = C - V;
        break;
    // Nothing moves, but the request still passes through the lines below so that ListScrolled
    // hears of the end.
    case SB_ENDSCROLL:
        break;
    }
    TopIndex = Clamp32(New);
    ScrollState.nPos = TopIndex;
    PushScrollState();
    // Paints now rather than on the return to the event loop, so the rows keep up with a dragged
    // thumb.
    repaint();
    ListScrolled(this, Code == SB_ENDSCROLL);
}

bool TKsListView::event(QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip) {
        const auto *Help = static_cast<QHelpEvent *>(Event);
        const int32_t Row = RowAt(Help->pos().y());
        const QString Text = Row >= 0 && Row < ItemCount() ? RowText(Row) : QString();
        // Rows are drawn without a margin, so the text is compared with the full client width. The
        // resting note is left out of the measurement because the row does not show it.
        if (!Text.isEmpty() && QFontMetrics(m_qfont).horizontalAdvance(Text) > ClientRect().width())
            QToolTip::showText(Help->globalPos(), RowRests(Row) ? Text + QStringLiteral(", rests today") : Text,
                               this);
        else
            QToolTip::hideText();
        // Returned even when no tip is shown, so that the base class does not put up one of its
        // own.
        return true;
    }
    return QWidget::event(Event);
}

bool TKsListView::eventFilter(QObject *Watched, QEvent *Event)
{
    // Releasing an arrow or the page area ends the scroll; the thumb reports its own release.
    if (Watched == m_scrollBar && Event->type() == QEvent::MouseButtonRelease && !m_scrollBar->isSliderDown())
        WMVScroll(SB_ENDSCROLL, 0);
    // The base returns false, so the bar still receives the release.
    return QWidget::eventFilter(Watched, Event);
}

// ---- appearance

TBorderStyle TKsListView::BorderStyle() const
{
    return m_borderStyle;
}

void TKsListView::SetBorderStyle(TBorderStyle Value)
{
    if (Value == m_borderStyle)
        return;
    m_borderStyle = Value;
    // The frame lies over the rows, so hiding it moves nothing. While it is hidden, pointer input
    // reaches the list's own mouse handlers directly.
    FrameBevel->setVisible(Value == bsSingle);
    repaint();
}

TColor TKsListView::Color() const
{
    return m_color;
}

void TKsListView::SetColor(TColor Value)
{
    if (Value == m_color)
        return;
    m_color = Value;
    update();
}

const TFontDesc &TKsListView::Font() const
{
    return m_font;
}

void TKsListView::SetFont(const TFontDesc &Value)
{
    if (Value == m_font)
        return;
    m_font = Value;
    m_qfont = ToQFont(Value);
    // A repaint is enough: paintEvent takes the row height from the new size. Until it runs, the
    // row arithmetic still uses the old height.
    update();
}

// ---- painting

QString TKsListView::DefaultItemText(TAlarmList *AList, int32_t Index)
{
    try {
        // The upper test is needed in ordinary use, since paintEvent also asks for the index just
        // past the end.
        if (!AList || Index < 0 || Index >= AList->Count())
            return QString();
        const TAlarm *Item = AList->Get(Index);
        return Item ? Item->GetTimeText() : QString();
    } catch (const std::exception &) {
        return QString();
    }
}

QString TKsListView::RowText(int32_t Index) const
{
    return OnGetItemText ? OnGetItemText(List, Index) : QString();
}

// The owner's handler is asked only about rows inside the list, and an exception from it counts as
// not resting. Painting, tips and the accessible rows rely on this.
bool TKsListView::RowRests(int32_t Index) const
{
    try {
        return OnGetItemRests && Index >= 0 && Index < ItemCount() && OnGetItemRests(List, Index);
    } catch (const std::exception &) {
        return false;
    }
}

QString TKsListView::ItemText(int32_t Index)
{
    // An owner that cleared the handler gets empty rows rather than an error on every paint.
    return OnGetItemText ? OnGetItemText(List, Index) : QString();
}

void TKsListView::paintEvent(QPaintEvent *Event)
{
    CreateWnd();
    const QRect Client = ClientRect();
    // A paint confined to the scroll bar's strip has no rows to draw.
    if (!Event->region().intersects(Client))
        return;
    // Must come before VisibleRows is used below, so that the first paint after SetFont already
    // counts rows of the new height.
    ItemHeight = ItemHeightFor(m_font.Size);

    QPainter Painter(this);
    Painter.setFont(m_qfont);
    QPen DotPen(ToQColor(clBlack, palette()));
    DotPen.setStyle(Qt::DotLine);
    DotPen.setWidth(1);

    const QColor Back = ToQColor(m_color, palette());
    const QColor TextColor = ToQColor(m_font.Color, palette());
    const QColor Highlight = ToQColor(clHighlight, palette());
    const QColor HighlightText = ToQColor(clHighlightText, palette());
    // Halfway between the text and its background: readable, and plainly not the others.
    const auto Mix = [](const QColor &A, const QColor &B) {
        // Averages each channel with integer division: black on white gives 127 for all three.
        return QColor((A.red() + B.red()) / 2, (A.green() + B.green()) / 2, (A.blue() + B.blue()) / 2);
    };
    const QColor RestingText = Mix(TextColor, Back);
    const int64_t Count = ItemCount();
    // The loop includes this index: with top 10 and 6 whole rows visible it runs from 10 to 16,
    // the last being the row cut off at the bottom edge.
    const int64_t Last = int64_t(TopIndex) + VisibleRows();

    auto DrawText = [&Painter](const QRect &R, const QColor &Brush, const QColor &Ink, const QString &Text) {
        Painter.fillRect(R, Brush);
        Painter.setPen(Ink);
        // No margin, no centring, no ellipsis; clipped to the row.
        Painter.drawText(R, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text);
    };

    QRect R(Client.left(), Client.top(), Client.width(), ItemHeight);
    // The index is 64-bit so that it can step past the 32-bit maximum and end the loop instead of
    // wrapping.
    for (int64_t I = TopIndex; I <= Last && I <= std::numeric_limits<int32_t>::max(); ++I) {
        // Asked before the end test: a list that ends in view is asked for index Count too.
        const QString Text = ItemText(static_cast<int32_t>(I));
        // R is left at the first row not drawn, where the fill after the loop starts.
        if (I >= Count)
            break;
        // A row resting today is greyed, as a disabled control's text is.
        const bool Rests = RowRests(static_cast<int32_t>(I));
        // The highlight shows whether or not the list has the keyboard focus; only the dotted
        // outline depends on it.
        if (I == FocusIndex) {
            DrawText(R, Highlight, Rests ? Mix(HighlightText, Highlight) : HighlightText, Text);
            if (hasFocus()) {
                const int L = R.left() + 2, T = R.top() + 2;
                const int Rt = R.left() + R.width() - 2, B = R.top() + R.height() - 2;
                // The first point is repeated to close the outline. In a row of 200 by 15 at the
                // origin it runs from 2,2 to 198,13.
                const QPoint Points[] = {{L, T}, {Rt, T}, {Rt, B}, {L, B}, {L, T}};
                Painter.setPen(DotPen);
                Painter.drawPolyline(Points, 5);
            }
        } else {
            DrawText(R, Back, Rests ? RestingText : TextColor, Text);
        }
        R.translate(0, ItemHeight);
    }
    // Three 15-pixel rows in a height of 100 leave R at 45, so 55 pixels are filled. When the last
    // row reaches past the bottom, nothing is left to fill.
    const int ClientBottom = Client.top() + Client.height();
    if (ClientBottom > R.top())
        Painter.fillRect(QRect(Client.left(), R.top(), Client.width(), ClientBottom - R.top()), Back);
}

void TKsListView::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The bar and the frame are in no layout, so each resize has to place them here.
    LayoutChildren();
}

void TKsListView::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    CreateWnd();
}

// ---- focus steps

bool TKsListView::FocusedRowBelow() const
{
    // Tests the bottom edge of the focused row. With 15-pixel rows, top 10 and a height of 100,
    // row 15 ends at 90 and fits, while row 16 ends at 105 and does not.
    return (int64_t(FocusIndex) - TopIndex + 1) * RowHeight() > height();
}

void TKsListView::DoFocusItem()
{
    // Told before the owner's handler, which is free to change the list or the focus.
    ListFocusMoved(this);
    if (OnFocusItem)
        OnFocusItem(this, FocusIndex);
}

void TKsListView::FocusDown()
{
    // An empty list stops here too, as 0 is not below -1.
    if (int64_t(FocusIndex) >= int64_t(ItemCount()) - 1)
        return;
    ++FocusIndex;
    if (FocusedRowBelow()) {
        // Scrolls by one row, not to the focused one, even if the view had been scrolled far away
        // from it.
        TopIndex = Clamp32(int64_t(TopIndex) + 1);
        ScrollState.nPos = Clamp32(int64_t(ScrollState.nPos) + 1);
        PushScrollState();
    }
    repaint();
    DoFocusItem();
}

void TKsListView::FocusUp()
{
    // Covers -1 as well, which FocusEnd leaves in an empty list.
    if (FocusIndex <= 0)
        return;
    --FocusIndex;
    if (FocusIndex < TopIndex) {
        --TopIndex;
        ScrollState.nPos = Clamp32(int64_t(ScrollState.nPos) - 1);
        PushScrollState();
    }
    repaint();
    DoFocusItem();
}

void TKsListView::FocusPageUp()
{
    // Steps by one row less than the view holds, so that one row stays in common: with 6 visible,
    // row 20 goes to 15.
    FocusIndex = Clamp32(std::max<int64_t>(int64_t(FocusIndex) - VisibleRows() + 1, 0));
    if (FocusIndex < TopIndex) {
        TopIndex = FocusIndex;
        ScrollState.nPos = TopIndex;
        PushScrollState();
    }
    repaint();
    DoFocusItem();
}

void TKsListView::FocusPageDown()
{
    int64_t F = int64_t(FocusIndex) + VisibleRows() - 1;
    if (F >= ItemCount())
        F = int64_t(ItemCount()) - 1;
    FocusIndex = Clamp32(F);
    if (FocusedRowBelow()) {
        // Makes the focused row the last whole one in view: row 25 with 6 visible gives top 20.
        TopIndex = Clamp32(int64_t(FocusIndex) - VisibleRows() + 1);
        ScrollState.nPos = TopIndex;
        PushScrollState();
    }
    repaint();
    DoFocusItem();
}

void TKsListView::FocusHome()
{
    FocusIndex = 0;
    TopIndex = 0;
    repaint();
    DoFocusItem();
    // Here the bar follows after the repaint and the notification, so an nPos set by the handler
    // is overwritten.
    ScrollState.nPos = 0;
    PushScrollState();
}

void TKsListView::FocusEnd()
{
    // An empty list gives -1; with TopIndex at 0 the test below is then false and nothing scrolls.
    FocusIndex = ItemCount() - 1;
    if (FocusedRowBelow())
        TopIndex = Clamp32(int64_t(FocusIndex) - VisibleRows() + 1);
    repaint();
    DoFocusItem();
    // Takes TopIndex as it stands after the handler has run.
    ScrollState.nPos = TopIndex;
    PushScrollState();
}

// ---- keyboard

void TKsListView::keyPressEvent(QKeyEvent *Event)
{
    const int Pressed = Event->key();
    // The handler works on this copy. Pressed keeps the original, to tell a key the handler
    // cleared from an event that had none.
    int Key = Pressed;
    if (OnKeyDown)
        OnKeyDown(this, Key, Event->modifiers());
    if (Key == 0 && Pressed != 0) {
        // Taken by the handler.
        Event->accept();
        return;
    }
    switch (Key) {
    case Qt::Key_Up:
        FocusUp();
        break;
    case Qt::Key_Down:
        FocusDown();
        break;
    case Qt::Key_PageUp:
        FocusPageUp();
        break;
    case Qt::Key_PageDown:
        FocusPageDown();
        break;
    case Qt::Key_Home:
        FocusHome();
        break;
    case Qt::Key_End:
        FocusEnd();
        break;
    // Accepted without a step, so the window around the list does not receive them.
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        // Enter, Esc and the rest belong to the window around the list.
        Event->ignore();
        return;
    }
    Event->accept();
}

// ---- pointer

void TKsListView::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    if (Button == Qt::LeftButton) {
        // The focus policy admits only Tab, so a click has to take the focus explicitly.
        setFocus(Qt::MouseFocusReason);
        FocusIndex = RowAt(Y);
        repaint();
        DoFocusItem();
        // From here until the left button is released, MouseMove carries the focus along.
        MouseSelecting = true;
    }
    emit mouseDown(Button, Shift, X, Y);
}

void TKsListView::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y)
{
    // A drag beyond the top or bottom edge leaves the focus where it was and does not scroll. Y 0
    // itself is excluded.
    if (MouseSelecting && 0 < Y && Y < height()) {
        FocusIndex = RowAt(Y);
        repaint();
        DoFocusItem();
    }
    emit mouseMove(Shift, X, Y);
}

void TKsListView::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    // Releasing another button during a left drag does not end it.
    if (Button == Qt::LeftButton)
        MouseSelecting = false;
    emit mouseUp(Button, Shift, X, Y);
}

void TKsListView::Click()
{
    emit clicked();
}

void TKsListView::DblClick()
{
    emit doubleClicked();
}

void TKsListView::PointerPress(QMouseEvent *Event, QPoint P)
{
    Event->accept();
    if (Event->button() == Qt::LeftButton)
        m_clicked = true;
    MouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TKsListView::PointerRelease(QMouseEvent *Event, QPoint P)
{
    Event->accept();
    // A click is a left press and release both over the rows (the frame covers just them).
    if (Event->button() == Qt::LeftButton && m_clicked) {
        // Disarmed even when the release lies outside, so that a later release cannot click
        // without a press of its own.
        m_clicked = false;
        if (ClientRect().contains(P))
            Click();
    }
    // Runs after Click, so MouseSelecting has not been cleared yet while clicked is being handled.
    MouseUp(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TKsListView::PointerDoubleClick(QMouseEvent *Event, QPoint P)
{
    Event->accept();
    if (Event->button() == Qt::LeftButton)
        DblClick();
    // The second press moves the focus like the first, but m_clicked is not armed, so its release
    // raises no second click.
    MouseDown(Event->button(), Event->modifiers(), P.x(), P.y());
}

void TKsListView::mousePressEvent(QMouseEvent *Event)
{
    PointerPress(Event, Event->position().toPoint());
}

void TKsListView::mouseReleaseEvent(QMouseEvent *Event)
{
    PointerRelease(Event, Event->position().toPoint());
}

void TKsListView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    PointerDoubleClick(Event, Event->position().toPoint());
}

void TKsListView::mouseMoveEvent(QMouseEvent *Event)
{
    Event->accept();
    const QPoint P = Event->position().toPoint();
    MouseMove(Event->modifiers(), P.x(), P.y());
}

// ---- input focus

// The base handlers only schedule an update; the list paints at once instead.
void TKsListView::focusInEvent(QFocusEvent *)
{
    repaint();
    // The row is often unchanged here; ListFocusMoved then sends just the focus event, and a
    // reader names the current row.
    ListFocusMoved(this);
}

void TKsListView::focusOutEvent(QFocusEvent *)
{
    repaint();
}
