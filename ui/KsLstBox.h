// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Colors.h"
#include "core/EditSession.h"
#include "core/KsCommon.h"

#include <QFont>
#include <QScrollBar>
#include <QWidget>
#include <functional>

class TKsListView;

// The frame laid over the whole list: a sunken one-pixel box that hands the list its
// presses, releases, clicks and double-clicks, but not pointer movement.
class TTransBevel : public QWidget
{
    Q_OBJECT
public:
    explicit TTransBevel(TKsListView *AOwner);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;

private:
    TKsListView *ListView() const;
};

enum TBorderStyle : uint8_t
{
    bsNone = 0,
    bsSingle = 1
};

// The scroll bar record the list keeps and pushes whole to its scroll bar.
struct SCROLLINFO
{
    int32_t cbSize = 28;
    uint32_t fMask = 0x17;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
};

// The custom-drawn list of event times. It owns the list object it holds, not the items.
class TKsListView : public QWidget, public TEventListControl
{
    Q_OBJECT
public:
    using TGetItemText = std::function<QString(TAlarmList *AList, int32_t Index)>;
    using TFocusItemEvent = std::function<void(TKsListView *Sender, int32_t Index)>;
    // May change Key, or clear it to 0, before the list picks its step.
    using TKeyEvent = std::function<void(TKsListView *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

    explicit TKsListView(QWidget *Parent = nullptr);
    ~TKsListView() override;

    // Fields other windows read directly.
    TAlarmList *List = nullptr;
    int32_t FocusIndex = 0;
    int32_t TopIndex = 0;
    int32_t ItemHeight = 15;
    bool MouseSelecting = false;
    SCROLLINFO ScrollState;

    TGetItemText OnGetItemText;
    // Whether the row's item rests today (its rule leaves the day out): drawn greyed.
    // None: no row rests.
    using TGetItemRests = std::function<bool(TAlarmList *AList, int32_t Index)>;
    TGetItemRests OnGetItemRests;
    TFocusItemEvent OnFocusItem;
    TKeyEvent OnKeyDown;

    // Frees the list held (not its items) and holds AList (may be null). Placed in a parent,
    // it pushes the scroll state; the first push, the first show or the first paint, whichever
    // comes first, creates the control's window and fixes nPage from the height and font.
    void SetItemList(TAlarmList *AList) override;
    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle Value);
    int32_t ItemCount() const;
    TAlarm *GetItem(int32_t Index) const;
    void DoFocusItem();
    void ClearItems();
    // Without a list: AddItem returns -1 and changes nothing, DeleteItem raises the range error.
    int32_t AddItem(TAlarm *Item) override;
    void DeleteItem(int32_t Index) override;

    // TEventListControl
    TAlarmList *ItemList() const override { return List; }
    int32_t FocusedIndex() const override { return FocusIndex; }
    void InvalidateItems() override { update(); }
    void RepaintItems() override { repaint(); }

    // Background of the rows and of the area below them.
    TColor Color() const;
    void SetColor(TColor Value);
    // Face, size (which sets ItemHeight), styles and colour of the row text.
    const TFontDesc &Font() const;
    void SetFont(const TFontDesc &Value);

    int32_t VisibleRows() const;
    QScrollBar *ScrollBar() const;
    // The part of the control the rows and the frame cover: all of it but the scroll bar.
    QRect ClientRect() const;

    // The text handler installed at construction: the event's "hh:mm:ss" inside the list,
    // empty for every index outside it, for no list and on any failure.
    QString DefaultItemText(TAlarmList *AList, int32_t Index);

    // The text the row at Index shows (what assistive technology reads out).
    QString RowText(int32_t Index) const;
    // Whether the row at Index is drawn as resting today.
    bool RowRests(int32_t Index) const;

    // Row height for a font of Size points: |2 Size| - (Size div 5), kept within 1..32767
    // (size 0 would give 0, and the row arithmetic divides by it).
    static int32_t ItemHeightFor(int32_t Size);

signals:
    // The standard pointer notifications, after the list's own handling.
    void mouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void mouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void mouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void clicked();
    void doubleClicked();

protected:
    // Pointer input in client coordinates; the frame calls these for what it receives.
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void Click();
    virtual void DblClick();

    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // A row whose text is wider than the list shows it whole in a tip.
    bool event(QEvent *Event) override;

private:
    friend class TTransBevel;

    // The requests a vertical scroll bar makes of its window.
    enum TScrollCode
    {
        SB_LINEUP,
        SB_LINEDOWN,
        SB_PAGEUP,
        SB_PAGEDOWN,
        SB_THUMBPOSITION,
        SB_THUMBTRACK,
        SB_TOP,
        SB_BOTTOM,
        SB_ENDSCROLL
    };

    // Pointer input at P in the list's coordinates, received by the list or by its frame.
    void PointerPress(QMouseEvent *Event, QPoint P);
    void PointerRelease(QMouseEvent *Event, QPoint P);
    void PointerDoubleClick(QMouseEvent *Event, QPoint P);

    void AssignList(TAlarmList *AList, bool Push);
    void CreateWnd();
    void PushScrollState();
    void ApplyScrollState();
    void LayoutChildren();
    void WMVScroll(TScrollCode Code, int32_t Pos);
    void ScrollBarAction(int Action);
    QString ItemText(int32_t Index);
    int32_t RowHeight() const;
    int32_t RowAt(int Y) const;
    bool FocusedRowBelow() const;
    void FocusUp();
    void FocusDown();
    void FocusPageUp();
    void FocusPageDown();
    void FocusHome();
    void FocusEnd();

    TTransBevel *FrameBevel = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    TBorderStyle m_borderStyle = bsNone;
    TColor m_color = clBtnFace;
    TFontDesc m_font;
    QFont m_qfont;
    // Set once the control has what the platform calls its window; fixes nPage.
    bool m_windowCreated = false;
    // Scroll bar signals raised by our own push are not requests.
    bool m_pushing = false;
    // A left press arms the click of its release.
    bool m_clicked = false;
};
