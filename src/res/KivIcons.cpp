#include "res/KivIcons.h"

#include <QPainter>
#include <QSvgRenderer>

// The resource lives in the static kiv_gui library, whose registration object the linker would
// otherwise drop; registering it by hand outside any namespace is what Q_INIT_RESOURCE needs.
static void registerKivResource() {
    Q_INIT_RESOURCE(kiv);
}

namespace {

void ensureResource() {
    static const bool registered = (registerKivResource(), true);
    Q_UNUSED(registered);
}

QIcon svgIcon(const QString& name) {
    ensureResource();
    return QIcon(QStringLiteral(":/kiv/icons/%1.svg").arg(name));
}

// Command name to file name, in toolbar order.
const QList<QPair<QString, QString>>& toolbarFiles() {
    static const QList<QPair<QString, QString>> files = {
        {QStringLiteral("LocalBroadcastWindow"), QStringLiteral("local-broadcast")},
        {QStringLiteral("RemoteChatWindow"), QStringLiteral("remote-chat")},
        {QString(), QString()},
        {QStringLiteral("FileNew"), QStringLiteral("new")},
        {QStringLiteral("FileOpen"), QStringLiteral("open")},
        {QStringLiteral("FileSave"), QStringLiteral("save")},
        {QStringLiteral("Print"), QStringLiteral("print")},
        {QString(), QString()},
        {QStringLiteral("Send"), QStringLiteral("send")},
        {QString(), QString()},
        {QStringLiteral("Cut"), QStringLiteral("cut")},
        {QStringLiteral("Copy"), QStringLiteral("copy")},
        {QStringLiteral("Paste"), QStringLiteral("paste")},
        {QStringLiteral("Delete"), QStringLiteral("delete")},
        {QString(), QString()},
        {QStringLiteral("CopyLocalIp"), QStringLiteral("copy-local-ip")},
        {QString(), QString()},
        {QStringLiteral("Empty"), QStringLiteral("empty")},
        {QStringLiteral("Snapshot"), QStringLiteral("snapshot")},
    };
    return files;
}

} // namespace

namespace KivIcons {

QStringList toolbarLayout() {
    QStringList names;
    for (const auto& entry : toolbarFiles())
        names.append(entry.first);
    return names;
}

QIcon toolbar(const QString& commandName) {
    if (commandName.isEmpty())
        return QIcon();
    for (const auto& entry : toolbarFiles()) {
        if (entry.first == commandName)
            return svgIcon(entry.second);
    }
    return QIcon();
}

QIcon application() {
    return svgIcon(QStringLiteral("kiv"));
}

QIcon document() {
    return svgIcon(QStringLiteral("kiv-document"));
}

QIcon incomingCall() {
    return svgIcon(QStringLiteral("incoming-call"));
}

QIcon incomingFile() {
    return svgIcon(QStringLiteral("incoming-file"));
}

QSize splashPictureSize() {
    return QSize(422, 188);
}

QPixmap splashPicture(qreal devicePixelRatio) {
    ensureResource();
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1;
    const QSize logical = splashPictureSize();
    QPixmap picture(logical * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/kiv/pictures/splash.svg"));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logical)));
    return picture;
}

} // namespace KivIcons
