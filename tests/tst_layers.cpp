#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The folders of src/ are layers: the core (model, engine, agents) knows no interface, and the
// views know nothing of the application shell that assembles them. An include against that
// order compiles (every folder sits on one include path), so it is checked here.

class LayersTest : public QObject
{
    Q_OBJECT

private slots:
    void noIncludeReachesUp_data();
    void noIncludeReachesUp();
};

void LayersTest::noIncludeReachesUp_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("above");
    const QStringList interface {
        QStringLiteral("app"), QStringLiteral("views"), QStringLiteral("sound")
    };
    QTest::newRow("model") << "model" << interface;
    QTest::newRow("engine") << "engine" << interface;
    QTest::newRow("agents") << "agents" << interface;
    QTest::newRow("views") << "views" << QStringList{QStringLiteral("app")};
}

void LayersTest::noIncludeReachesUp()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, above);
    const QRegularExpression include(
        QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*"([a-z]+)/[^"]*")"),
        QRegularExpression::MultilineOption);
    QStringList offences;
    QDirIterator files(QStringLiteral(BRISKLET_SOURCE_DIR "/src/") + folder,
                       {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        ++seen;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto matches = include.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            if (above.contains(match.captured(1))) {
                offences.append(files.fileName() + QStringLiteral(": ") + match.captured(0));
            }
        }
    }
    QVERIFY2(seen > 0, qPrintable(folder));
    QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(LayersTest)
#include "tst_layers.moc"
