// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include "platform/desktop/IconLater.h"
#include "ui/PicturePixels.h"

#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

// Every picture is a PNG. Naming the format and turning detection off keeps Qt from loading
// each image plugin (and what they link) to ask whether it reads PNG before its own reader.
QPixmap ReadPng(const QString &Path)
{
    QImageReader Reader(Path, "png");
    Reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&Reader);
}

// An icon drawn at several sizes, each decoded the first time it is asked for: an X11
// notification area wants one size, and only a D-Bus tray asks for the large ones (a third
// of a megabyte decoded, a few milliseconds at every start). QIcon::addFile would be lazy
// too, but it reads each file's header through every image plugin at once.
class TLazyPngIconEngine : public QIconEngine
{
public:
    TLazyPngIconEngine(const QString &Pattern, QList<int> Sizes) : m_pattern(Pattern), m_sizes(std::move(Sizes)) {}

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        const int Side = sideFor(Size);
        QPixmap &Cached = m_decoded[Side];
        if (Cached.isNull())
            Cached = ReadPng(m_pattern.arg(Side));
        QPixmap Result = Cached;
        if (Side > Size.width() || Side > Size.height())
            Result = Result.scaled(Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (Mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption Option;
            Option.palette = QGuiApplication::palette();
            Result = QApplication::style()->generatedIconPixmap(Mode, Result, &Option);
        }
        Q_UNUSED(State);
        return Result;
    }
    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        const qreal Ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
        QPixmap Picture = pixmap(Rect.size() * Ratio, Mode, State);
        Picture.setDevicePixelRatio(Ratio);
        const QSize Drawn = Picture.deviceIndependentSize().toSize();
        Painter->drawPixmap(QRect(Rect.topLeft() + QPoint((Rect.width() - Drawn.width()) / 2,
                                                          (Rect.height() - Drawn.height()) / 2),
                                  Drawn),
                            Picture);
    }
    QSize actualSize(const QSize &Size, QIcon::Mode, QIcon::State) override
    {
        const int Side = qMin(sideFor(Size), qMin(Size.width(), Size.height()));
        return {Side, Side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> Sizes;
        for (int Side : m_sizes)
            Sizes << QSize(Side, Side);
        return Sizes;
    }
    QIconEngine *clone() const override { return new TLazyPngIconEngine(*this); }
    QString key() const override { return QStringLiteral("TLazyPngIconEngine"); }

private:
    // The smallest size drawn that covers the request, else the largest.
    int sideFor(const QSize &Size) const
    {
        const int Want = qMax(Size.width(), Size.height());
        for (int Side : m_sizes) {
            if (Side >= Want)
                return Side;
        }
        return m_sizes.last();
    }

    QString m_pattern;
    QList<int> m_sizes; // ascending
    std::map<int, QPixmap> m_decoded;
};

// A button's pictures: each state at 16 pixels and at 32 for screens of twice the density
// (the icon hands out the size nearest to what the screen needs).
QIcon ButtonPictures(const QString &Base)
{
    QIcon Icon;
    for (const QString &Scale : {QString(), QStringLiteral("@2x")}) {
        Icon.addPixmap(ReadPng(Base + Scale + QStringLiteral(".png")), QIcon::Normal);
        // Our own grey picture: Qt's generated disabled look is too faint on dark button faces.
        Icon.addPixmap(ReadPng(Base + QStringLiteral("_disabled") + Scale + QStringLiteral(".png")), QIcon::Disabled);
    }
    return Icon;
}

// The program's icons, decoded once: every window and the notification icon share them.
QIcon *SharedAppIcon = nullptr;
QIcon *SharedWindowIcon = nullptr;

void DropAppIcons()
{
    delete SharedAppIcon;
    SharedAppIcon = nullptr;
    delete SharedWindowIcon;
    SharedWindowIcon = nullptr;
}

} // namespace

QIcon ButtonIcon(const char *Name)
{
    const QString Base = QStringLiteral(":/btn_") + QString::fromLatin1(Name);
    // A name we have no picture for gives no icon, not an empty one that still takes room.
    if (!QFile::exists(Base + QStringLiteral(".png")))
        return QIcon();
    // Decoded when the button is first drawn: most buttons sit in dialogs that may never
    // open, and four PNGs each cost about as much as a small window.
    return QIcon(new TIconLater([Base] { return ButtonPictures(Base); }));
}

QPushButton *PictureButton(QWidget *Parent, const char *Picture, const QString &Caption, const QRect &Geometry)
{
    auto *Button = new QPushButton(ButtonIcon(Picture), Caption, Parent);
    Button->setGeometry(Geometry);
    return Button;
}

QIcon AppIcon()
{
    if (!SharedAppIcon) {
        if (!SharedWindowIcon)
            qAddPostRoutine(DropAppIcons);
        SharedAppIcon = new QIcon(new TLazyPngIconEngine(QStringLiteral(":/kestrun_%1.png"),
                                                         {16, 22, 24, 32, 48, 64, 128, 256}));
    }
    return *SharedAppIcon;
}

QIcon WindowIcon()
{
    // Each size is drawn for itself; the smallest ones are not scaled down from the large.
    // Its pixels were taken from the PNG files at the build: a window asks for every size
    // when it is shown, and six PNGs decoded cost more than the rest of the icon's work.
    if (!SharedWindowIcon) {
        auto *Icon = new QIcon;
        for (int I = 0; I < WindowIconPixelsCount; ++I) {
            const TPicturePixels &Picture = WindowIconPixels[I];
            Icon->addPixmap(QPixmap::fromImage(QImage(Picture.Pixels, Picture.Width, Picture.Height,
                                                      Picture.Width * 4, QImage::Format_ARGB32_Premultiplied)));
        }
        if (!SharedAppIcon)
            qAddPostRoutine(DropAppIcons); // pixmaps must go before the application does
        SharedWindowIcon = Icon;
    }
    return *SharedWindowIcon;
}

QPixmap AboutLogo()
{
    // Above the plain density the large rendering, drawn at the same logical size.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap Logo = ReadPng(QStringLiteral(":/logo@2x.png"));
        Logo.setDevicePixelRatio(2.0);
        return Logo;
    }
    return ReadPng(QStringLiteral(":/logo.png"));
}
