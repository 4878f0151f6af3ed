#include "Pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QString>

namespace {

// Every picture is a PNG. Naming the format and turning detection off keeps Qt from loading
// each image plugin (and what they link) to ask whether it reads PNG before its own reader.
QPixmap ReadPng(const QString &Path)
{
    QImageReader Reader(Path, "png");
    Reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&Reader);
}

// The program's icon, decoded once: every window and the notification icon share it.
QIcon *SharedAppIcon = nullptr;

void DropAppIcon()
{
    delete SharedAppIcon;
    SharedAppIcon = nullptr;
}

} // namespace

QIcon ButtonIcon(const char *Name)
{
    const QString Base = QStringLiteral(":/btn_") + QString::fromLatin1(Name);
    QIcon Icon;
    // A name we have no picture for gives no icon, not an empty one that still takes room.
    if (!QFile::exists(Base + QStringLiteral(".png")))
        return Icon;
    Icon.addPixmap(ReadPng(Base + QStringLiteral(".png")), QIcon::Normal);
    // Our own grey picture: Qt's generated disabled look is too faint on dark button faces.
    Icon.addPixmap(ReadPng(Base + QStringLiteral("_disabled.png")), QIcon::Disabled);
    return Icon;
}

QIcon AppIcon()
{
    if (!SharedAppIcon) {
        // Each size is drawn for itself; the smallest ones are not scaled down from the large.
        static const int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
        auto *Icon = new QIcon;
        for (int Size : Sizes)
            Icon->addPixmap(ReadPng(QStringLiteral(":/kestrun_%1.png").arg(Size)));
        SharedAppIcon = Icon;
        // Pixmaps must go before the application does.
        qAddPostRoutine(DropAppIcon);
    }
    return *SharedAppIcon;
}

QPixmap AboutLogo()
{
    return ReadPng(QStringLiteral(":/logo.png"));
}
