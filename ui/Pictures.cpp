#include "Pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace {

// Every picture is a PNG. Naming the format and turning detection off keeps Qt from loading
// each image plugin (and what they link) to ask whether it reads PNG before its own reader.
QPixmap ReadPng(const QString &Path)
{
    QImageReader Reader(Path, "png");
    Reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&Reader);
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

// Each size is drawn for itself; the smallest ones are not scaled down from the large.
QIcon &SharedIcon(QIcon *&Shared, std::initializer_list<int> Sizes)
{
    if (!Shared) {
        auto *Icon = new QIcon;
        for (int Size : Sizes)
            Icon->addPixmap(ReadPng(QStringLiteral(":/kestrun_%1.png").arg(Size)));
        if (!SharedAppIcon && !SharedWindowIcon)
            qAddPostRoutine(DropAppIcons); // pixmaps must go before the application does
        Shared = Icon;
    }
    return *Shared;
}

} // namespace

QIcon ButtonIcon(const char *Name)
{
    const QString Base = QStringLiteral(":/btn_") + QString::fromLatin1(Name);
    QIcon Icon;
    // A name we have no picture for gives no icon, not an empty one that still takes room.
    if (!QFile::exists(Base + QStringLiteral(".png")))
        return Icon;
    // Each state at 16 pixels and at 32 for screens of twice the density: the icon hands
    // out the size nearest to what the screen needs.
    for (const QString &Scale : {QString(), QStringLiteral("@2x")}) {
        Icon.addPixmap(ReadPng(Base + Scale + QStringLiteral(".png")), QIcon::Normal);
        // Our own grey picture: Qt's generated disabled look is too faint on dark button faces.
        Icon.addPixmap(ReadPng(Base + QStringLiteral("_disabled") + Scale + QStringLiteral(".png")), QIcon::Disabled);
    }
    return Icon;
}

QPushButton *PictureButton(QWidget *Parent, const char *Picture, const QString &Caption, const QRect &Geometry)
{
    auto *Button = new QPushButton(ButtonIcon(Picture), Caption, Parent);
    Button->setGeometry(Geometry);
    return Button;
}

QIcon AppIcon()
{
    return SharedIcon(SharedAppIcon, {16, 22, 24, 32, 48, 64, 128, 256});
}

QIcon WindowIcon()
{
    return SharedIcon(SharedWindowIcon, {16, 22, 24, 32, 48, 64});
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
