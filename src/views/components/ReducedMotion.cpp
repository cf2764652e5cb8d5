/*
 * Works out whether motion should be reduced from two desktop answers and an optional override.
 * The answers come from reader functions run by refresh(), or one at a time from portal signals
 * through applySetting(). Both ways, and setOverride(), end in update(), which alone decides the
 * result and emits changed() when it flips. An empty optional means no answer throughout, and
 * without an answer or an override motion stays on. The reads block, so followDesktop() can be
 * called later on an object made by deferred().
 */
#include "views/components/ReducedMotion.h"

#include "views/components/GSettings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

/// Portal calls are answered in milliseconds when the portal runs; a hung one must not hold the
/// launch.
constexpr int portalTimeoutMs = 500;

bool portalRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asking only whether it is registered: a method call would start the portal by activation,
    // which can take seconds on a desktop that does not use it.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(portalService).value();
}

// Reads one setting with a blocking call, and gives no value when the portal is not running or
// does not answer properly.
std::optional<QVariant> readPortal(const QString &settingsNamespace, const QString &key)
{
    if (!portalRunning()) {
        return std::nullopt;
    }
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, method);
        call << settingsNamespace << key;
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(call, QDBus::Block, portalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            return ReducedMotion::unwrapPortalValue(reply.arguments().constFirst());
        }
        // ReadOne came with version 2 of the interface; older portals only know Read.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            // Any other failure, a timeout included, ends the loop, so a hung portal costs one
            // wait of 500 ms per setting and not two.
            break;
        }
    }
    return std::nullopt;
}

std::optional<bool> readGsettings()
{
    return ReducedMotion::parseGsettings(GSettings::get(gnomeNamespace, gnomeKey));
}

// Only a real boolean counts. QVariant would convert numbers and strings as well, and a value of
// an unexpected type could then pass for an answer.
std::optional<bool> toBool(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool) {
        return value.toBool();
    }
    return std::nullopt;
}

// Going through text accepts both a number and a string such as "0.5".
std::optional<double> toFactor(const QVariant &value)
{
    bool ok = false;
    const double factor = value.toString().trimmed().toDouble(&ok);
    if (ok) {
        return factor;
    }
    return std::nullopt;
}

} // namespace

// The other constructor runs first with empty readers and finds nothing; the desktop is read
// afterwards. Nobody can be connected to changed() yet, so a creator has to ask isOn() for the
// initial state.
ReducedMotion::ReducedMotion(QObject *parent) : ReducedMotion(Readers{}, parent)
{
    followDesktop();
}

std::unique_ptr<ReducedMotion> ReducedMotion::deferred(QObject *parent)
{
    return std::make_unique<ReducedMotion>(Readers{}, parent);
}

void ReducedMotion::followDesktop()
{
    // Subscribed before the first read, so that a change made during the read is still reported.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // QtDBus matches a bus signal to a slot by its signature; it has no functor form.
        bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    }
    m_readers = desktopReaders();
    refresh();
}

ReducedMotion::ReducedMotion(Readers readers, QObject *parent)
    : QObject(parent), m_readers(std::move(readers))
{
    refresh();
}

bool ReducedMotion::isOn() const
{
    return m_on;
}

// Desktop answers are still recorded while an override is set, so clearing it returns to the
// latest known state without a new read.
void ReducedMotion::setOverride(std::optional<bool> on)
{
    m_override = on;
    update();
}

// A reader that was not supplied counts as no answer; calling an empty std::function would throw.
void ReducedMotion::refresh()
{
    m_animationsEnabled =
        m_readers.animationsEnabled ? m_readers.animationsEnabled() : std::nullopt;
    m_durationFactor =
        m_readers.animationDurationFactor ? m_readers.animationDurationFactor() : std::nullopt;
    update();
}

// Replaces only the answer the setting belongs to, and ignores other settings. A value of the
// wrong type clears that answer rather than keeping the old one.
void ReducedMotion::applySetting(const QString &settingsNamespace, const QString &key,
                                 const QVariant &value)
{
    const QVariant plain = unwrapPortalValue(value);
    if (settingsNamespace == gnomeNamespace && key == gnomeKey) {
        m_animationsEnabled = toBool(plain);
    } else if (settingsNamespace == kdeNamespace && key == kdeKey) {
        m_durationFactor = toFactor(plain);
    } else {
        return;
    }
    update();
}

void ReducedMotion::onPortalSettingChanged(const QString &settingsNamespace, const QString &key,
                                           const QDBusVariant &value)
{
    applySetting(settingsNamespace, key, value.variant());
}

// An override beats both answers. Otherwise either one is enough: animations enabled together with
// a duration factor of 0 still turns reduced motion on.
void ReducedMotion::update()
{
    bool on = false;
    if (m_override) {
        on = *m_override;
    } else {
        on = (m_animationsEnabled && !*m_animationsEnabled) ||
             (m_durationFactor && *m_durationFactor <= 0.0);
    }
    if (on != m_on) {
        // Stored before the signal, so that a slot calling isOn() sees the new state.
        m_on = on;
        emit changed(on);
    }
}

ReducedMotion::Readers ReducedMotion::desktopReaders()
{
    Readers readers;
    // The portal is asked first. No answer, or one that is not a boolean, falls through to
    // gsettings.
    readers.animationsEnabled = []() -> std::optional<bool> {
        if (const std::optional<QVariant> value = readPortal(gnomeNamespace, gnomeKey)) {
            if (const std::optional<bool> enabled = toBool(*value)) {
                return enabled;
            }
        }
        return readGsettings();
    };
    // Here the file comes first. The portal is asked when there is no kdeglobals, it cannot be
    // opened, or it holds no usable factor.
    readers.animationDurationFactor = []() -> std::optional<double> {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                    QStringLiteral("kdeglobals"));
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                if (const std::optional<double> factor =
                        parseKdeGlobals(QString::fromUtf8(file.readAll()))) {
                    return factor;
                }
            }
        }
        if (const std::optional<QVariant> value = readPortal(kdeNamespace, kdeKey)) {
            return toFactor(*value);
        }
        return std::nullopt;
    };
    return readers;
}

std::optional<bool> ReducedMotion::parseGsettings(const QString &output)
{
    // Trimming drops the line end after the printed word.
    const QString word = output.trimmed();
    if (word == QLatin1String("true")) {
        return true;
    }
    if (word == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// Goes through the text line by line, remembering whether it is inside the [KDE] group. There
// "AnimationDurationFactor[$i]=0" loses its flags and gives 0. If the key occurs more than once
// the last one wins, even when its value is unusable and the result becomes empty.
std::optional<double> ReducedMotion::parseKdeGlobals(const QString &text)
{
    bool inKde = false;
    std::optional<double> factor;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The whole line must match, so any other header, a nested one such as "[KDE][Sub]"
            // included, ends the group.
            inKde = line == QLatin1String("[KDE]");
            continue;
        }
        if (!inKde) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            continue;
        }
        // Keys may carry flags such as "[$i]" (locked by the administrator).
        QString key = line.left(equals).trimmed();
        const qsizetype flags = key.indexOf(QLatin1Char('['));
        if (flags >= 0) {
            key = key.left(flags);
        }
        if (key == kdeKey) {
            bool ok = false;
            const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
            // A negative or unreadable number is no answer, which differs from 0, the value that
            // turns motion off.
            factor = ok && value >= 0 ? std::optional<double>(value) : std::nullopt;
        }
    }
    return factor;
}

// Peels one layer per round until a plain value is left. The limit of four rounds bounds the work
// on a deeply nested value, which comes back still partly wrapped.
QVariant ReducedMotion::unwrapPortalValue(const QVariant &value)
{
    QVariant current = value;
    for (int depth = 0; depth < 4; ++depth) {
        if (current.metaType() == QMetaType::fromType<QDBusVariant>()) {
            current = current.value<QDBusVariant>().variant();
        } else if (current.metaType() == QMetaType::fromType<QDBusArgument>()) {
            // A variant inside a variant arrives as an argument to demarshall.
            const QDBusArgument argument = current.value<QDBusArgument>();
            // An argument holding something else, such as an array, is returned as it is.
            if (argument.currentType() != QDBusArgument::VariantType) {
                break;
            }
            QDBusVariant inner;
            argument >> inner;
            current = inner.variant();
        } else {
            break;
        }
    }
    return current;
}
