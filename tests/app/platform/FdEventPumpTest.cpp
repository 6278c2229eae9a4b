// The event pump on a real socket: what arrives is dispatched from the event loop, and a
// connection whose other end went away (a display server that ended) is no longer watched, where
// the hung-up descriptor would otherwise wake the loop on every turn.
#include "app/platform/FdEventPump.h"

#include <QCoreApplication>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

using namespace vantrel::app;

class FdEventPumpTest : public QObject {
    Q_OBJECT

private slots:
    void aConnectionWhoseServerEndedIsNoLongerWatched()
    {
        int ends[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0);
        int dispatches = 0;
        bool open = true;
        FdEventPump pump(
            ends[0],
            [&] {
                ++dispatches;
                char buffer[16];
                // What a display connection does on reading: the end of the stream is a lost server.
                if (::recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                    open = false;
            },
            [&] { return open; });

        QVERIFY(::write(ends[1], "x", 1) == 1);
        QTRY_VERIFY(dispatches > 0);
        ::close(ends[1]);
        QTRY_VERIFY(!open);
        const int atLoss = dispatches;
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(dispatches, atLoss);
        ::close(ends[0]);
    }
};

QTEST_GUILESS_MAIN(FdEventPumpTest)
#include "FdEventPumpTest.moc"
