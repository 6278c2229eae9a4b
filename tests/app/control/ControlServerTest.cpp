// The control socket of the running application, served from its event loop: a command whose
// apply waits for the window manager is answered when the moves are done, and other requests are
// answered meanwhile.
#include "app/control/AppCommandHost.h"
#include "app/control/ControlServer.h"
#include "cli/ControlProtocol.h"
#include "tests/app/support/ModelFixture.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel;
using app::testing::ModelFixture;

namespace {

// One request as vantrelctl sends it; its answer is read as the event loop delivers it.
class Request {
public:
    Request(const QString& server, const std::vector<std::string>& args)
    {
        QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { bytes_ += socket_.readAll().toStdString(); });
        socket_.connectToServer(server);
        const std::string line = cli::ControlProtocol::encodeRequest(args);
        socket_.write(line.data(), static_cast<qint64>(line.size()));
    }

    // The whole answer, once it is there.
    std::optional<cli::CommandResult> answer() const { return cli::ControlProtocol::decodeReply(bytes_); }

private:
    QLocalSocket socket_;
    std::string bytes_;
};

} // namespace

class ControlServerTest : public QObject {
    Q_OBJECT
private slots:
    void anApplyIsAnsweredWhenItsMovesAreDoneAndOthersMeanwhile();
};

void ControlServerTest::anApplyIsAnsweredWhenItsMovesAreDoneAndOthersMeanwhile()
{
    ModelFixture f;
    f.backend.addApp(100, "org.example.Editor", "Editor").addWindow("notes.txt", {100, 100, 800, 600});
    auto& model = f.build();
    QVERIFY(model.requestSave(QStringLiteral("Desk")));
    app::AppCommandHost host(model);
    app::ControlServer server(host, [&model] { return model.status().toStdString(); });
    QTemporaryDir folder;
    QVERIFY(server.listen(std::filesystem::path(folder.path().toStdString()) / "control"));
    f.backend.setDeferredMoves(true);
    f.backend.app(100)->window(0).frame = {500, 500, 300, 300};

    const Request apply(server.socketPath(), {"apply", "Desk"});
    QTRY_COMPARE(f.backend.movesInFlight(), std::size_t(1)); // the window manager has the moves
    const Request status(server.socketPath(), {app::ControlServer::statusArgument});
    QTRY_VERIFY(status.answer().has_value());
    const Request list(server.socketPath(), {"list"});
    QTRY_VERIFY(list.answer().has_value());
    QCOMPARE(list.answer()->out, std::string("Desk\t1\t-\n"));
    QVERIFY(!apply.answer().has_value()); // not before the moves are done

    QVERIFY(f.backend.completeMoves());
    QTRY_VERIFY(apply.answer().has_value());
    QCOMPARE(*apply.answer(), (cli::CommandResult{0, "Desk: 1ウィンドウを移動\n", ""}));
    QCOMPARE(model.status(), QStringLiteral("Desk: 1ウィンドウを移動"));
}

QTEST_GUILESS_MAIN(ControlServerTest)
#include "ControlServerTest.moc"
