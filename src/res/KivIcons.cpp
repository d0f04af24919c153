#include "res/KivIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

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

// Draws one of Kiv's SVG icons. Qt's own SVG icon engine is a plug-in, found and loaded on the
// first icon, and it reads each drawing twice; this one reads the drawing once, the first time
// the icon is drawn, and keeps each size it has drawn.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString& fileName) : file(fileName) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    // `size` in device pixels: QIcon asks for the size times the screen's pixel ratio and marks
    // the result with that ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const QString key =
            QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(int(mode));
        if (const auto drawn = drawings.constFind(key); drawn != drawings.cend())
            return *drawn;
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        if (!renderer)
            renderer = std::make_unique<QSvgRenderer>(file);
        {
            QPainter painter(&picture);
            renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // Greyed and highlighted icons are derived from the plain one as the style does it.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        drawings.insert(key, picture);
        return picture;
    }

    QIconEngine* clone() const override { return new SvgIconEngine(file); }
    QString key() const override { return QStringLiteral("KivSvgIconEngine"); }

private:
    QString file;
    std::unique_ptr<QSvgRenderer> renderer;
    QHash<QString, QPixmap> drawings;
};

QIcon svgIcon(const QString& name) {
    ensureResource();
    return QIcon(new SvgIconEngine(QStringLiteral(":/kiv/icons/%1.svg").arg(name)));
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
    return QPixmap::fromImage(splashImage(devicePixelRatio));
}

QImage splashImage(qreal devicePixelRatio) {
    ensureResource();
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1;
    const QSize logical = splashPictureSize();
    QImage picture(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/kiv/pictures/splash.svg"));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logical)));
    return picture;
}

} // namespace KivIcons
