// Connecting to PostgreSQL the ways a school's administrator does: a local
// socket with peer authentication, a password from ~/.pgpass-style files,
// PGPASSWORD or the settings file (never the command line), libpq's own
// settings in the address, and clear refusals of a wrong one.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "tests/server/pg_cluster.h"
#include "tests/server/service_http.h"
#include "tests/support/server_process.h"

namespace zorvanix::testing {
namespace {

const QString kSecret = QStringLiteral("pw-Secret-42");

// The service started by hand, for the runs that ServerProcess does not
// cover (no --database on the command line, a start that must fail).
struct Started {
  std::unique_ptr<QProcess> process;
  QString root;    // "http://127.0.0.1:PORT" once listening
  QString output;  // standard output and error so far
};

Started StartService(const QStringList& arguments, const QStringList& environment,
                     const QString& mail_dir) {
  Started started;
  started.process = std::make_unique<QProcess>();
  started.process->setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& setting : environment) {
    env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
  }
  // Nothing of the test's own environment may stand in for the address.
  env.remove(QStringLiteral("PGPASSWORD"));
  for (const QString& setting : environment) {
    env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
  }
  started.process->setProcessEnvironment(env);
  started.process->start(ServerBinary(),
                         QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--mail-spool"), mail_dir,
                                     QStringLiteral("--password-cost"), QStringLiteral("min")} +
                             arguments);
  if (!started.process->waitForStarted(5000)) return started;
  static const QRegularExpression ready(QStringLiteral("listening on (http://[0-9.:]+)"));
  const QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired()) {
    const bool running = started.process->state() == QProcess::Running;
    started.process->waitForReadyRead(100);
    started.output += QString::fromLocal8Bit(started.process->readAll());
    const auto match = ready.match(started.output);
    if (match.hasMatch()) {
      started.root = match.captured(1);
      break;
    }
    if (!running) break;
  }
  return started;
}

void StopService(Started& started) {
  if (!started.process) return;
  started.process->terminate();
  if (!started.process->waitForFinished(10000)) started.process->kill();
  started.process->waitForFinished(5000);
}

}  // namespace

class PgConnectTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!ServerProcess::UsesPostgres()) QSKIP("the ways of connecting are PostgreSQL's");
    if (PgCluster::Programs().isEmpty()) QSKIP("PostgreSQL is not installed");
    QString error;
    QVERIFY2(cluster_.Create(&error), qPrintable(error));
    const QString me = PgCluster::OsUser();
    const QString role = QLatin1String(PgCluster::kPasswordRole);
    for (const QString& statement : {
             // The system user this test runs as logs in over the socket
             // by peer authentication (as "postgres" it exists already).
             QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                            "'%1') THEN CREATE ROLE \"%1\" LOGIN; END IF; END$$")
                 .arg(me),
             QStringLiteral("CREATE DATABASE zx_peer OWNER \"%1\"").arg(me),
             QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, kSecret),
             QStringLiteral("CREATE DATABASE zx_password OWNER %1").arg(role),
         }) {
      QVERIFY2(cluster_.Sql(QStringLiteral("postgres"), statement, &error), qPrintable(error));
    }
    pgpass_ = cluster_.WorkDir() + QStringLiteral("/.pgpass");
    QFile file(pgpass_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("127.0.0.1:%1:zx_password:%2:%3\n")
                   .arg(cluster_.Port())
                   .arg(role, kSecret)
                   .toUtf8());
    file.close();
    // libpq ignores a password file that others may read.
    QFile::setPermissions(pgpass_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // postgresql:///DB?host=/socket/dir: no host name, no user, no password;
  // the socket's peer authentication lets the service's system user in. The
  // activity list names the service.
  void aSocketHostWithPeerAuthenticationServes() {
    const QString address = QStringLiteral("postgresql:///zx_peer?host=%1&port=%2")
                                .arg(cluster_.SocketDir())
                                .arg(cluster_.Port());
    Started service = StartService({QStringLiteral("--database"), address}, {}, MailDir());
    QVERIFY2(!service.root.isEmpty(), qPrintable(service.output));
    CheckServes(service.root, QStringLiteral("peer"));
    QCOMPARE(ApplicationNames(QStringLiteral("zx_peer")), QStringList{"zorvanix-server"});
    StopService(service);
  }

  // libpq settings in the address reach libpq: the application name shows
  // in pg_stat_activity, connect_timeout is taken (an invalid one refused).
  void settingsOfTheAddressReachTheConnection() {
    const QString address =
        QStringLiteral(
            "postgresql://127.0.0.1:%1/zx_peer?user=postgres&application_name=zx-desk-7"
            "&connect_timeout=3&sslmode=disable")
            .arg(cluster_.Port());
    Started service = StartService({QStringLiteral("--database"), address}, {}, MailDir());
    QVERIFY2(!service.root.isEmpty(), qPrintable(service.output));
    QCOMPARE(ApplicationNames(QStringLiteral("zx_peer")), QStringList{"zx-desk-7"});
    StopService(service);

    Started bad =
        StartService({QStringLiteral("--database"),
                      QStringLiteral("postgresql://127.0.0.1:%1/zx_peer?connect_timeout=soon")
                          .arg(cluster_.Port())},
                     {}, MailDir());
    QVERIFY(bad.root.isEmpty());
    QVERIFY2(bad.output.contains(u"connect_timeout"), qPrintable(bad.output));
  }

  // The password of a role that needs one comes from a password file
  // (PGPASSFILE, or ~/.pgpass through HOME), from PGPASSWORD, or from the
  // settings file; the command line never has to hold it.
  void thePasswordComesFromOutsideTheCommandLine() {
    const QString role = QLatin1String(PgCluster::kPasswordRole);
    const QString bare =
        QStringLiteral("postgresql://%1@127.0.0.1:%2/zx_password").arg(role).arg(cluster_.Port());
    const QList<QStringList> environments = {
        {QStringLiteral("PGPASSFILE=") + pgpass_},
        {QStringLiteral("HOME=") + cluster_.WorkDir()},
        {QStringLiteral("PGPASSWORD=") + kSecret},
    };
    int served = 0;
    for (const QStringList& environment : environments) {
      Started service = StartService({QStringLiteral("--database"), bare}, environment, MailDir());
      QVERIFY2(!service.root.isEmpty(),
               qPrintable(environment.join(u' ') + QStringLiteral(": ") + service.output));
      CheckServes(service.root, QStringLiteral("pw%1").arg(served++));
      StopService(service);
    }

    // The settings file: the password stays out of the process list.
    const QString settings = cluster_.WorkDir() + QStringLiteral("/zorvanix-server.conf");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("database = postgresql://%1:%2@127.0.0.1:%3/zx_password\n")
                   .arg(role, kSecret)
                   .arg(cluster_.Port())
                   .toUtf8());
    file.close();
    Started configured = StartService({QStringLiteral("--config"), settings}, {}, MailDir());
    QVERIFY2(!configured.root.isEmpty(), qPrintable(configured.output));
    QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(configured.process->processId()));
    QVERIFY(command_line.open(QIODevice::ReadOnly));
    QVERIFY(!command_line.readAll().contains(kSecret.toUtf8()));
    CheckServes(configured.root, QStringLiteral("pwfile"));
    StopService(configured);

    // Without any password the start is refused, saying why, and the
    // message never shows a password.
    Started refused = StartService({QStringLiteral("--database"), bare},
                                   {QStringLiteral("HOME=/nonexistent")}, MailDir());
    QVERIFY(refused.root.isEmpty());
    QVERIFY2(refused.output.contains(QStringLiteral("cannot connect to ") + role +
                                     QStringLiteral("@127.0.0.1")),
             qPrintable(refused.output));
    QVERIFY2(refused.output.contains(u"password"), qPrintable(refused.output));
    Started wrong = StartService({QStringLiteral("--database"),
                                  QStringLiteral("postgresql://%1:not-it@127.0.0.1:%2/zx_password")
                                      .arg(role)
                                      .arg(cluster_.Port())},
                                 {}, MailDir());
    QVERIFY(wrong.root.isEmpty());
    QVERIFY2(wrong.output.contains(u"password authentication failed"), qPrintable(wrong.output));
    QVERIFY2(!wrong.output.contains(u"not-it"), qPrintable(wrong.output));
  }

  // A wrong sslmode is refused before any connection, naming the choices;
  // a TLS demand the server cannot meet is refused with libpq's reason.
  void badTlsSettingsAreRefusedClearly() {
    const QString base =
        QStringLiteral("postgresql://postgres@127.0.0.1:%1/zx_peer").arg(cluster_.Port());
    const struct {
      QString query;
      QString says;
    } cases[] = {
        {QStringLiteral("?sslmode=bogus"),
         QStringLiteral("sslmode=bogus is not one of disable, allow, prefer, require, verify-ca, "
                        "verify-full")},
        {QStringLiteral("?sslmode=require"), QStringLiteral("server does not support SSL")},
    };
    for (const auto& c : cases) {
      Started service = StartService({QStringLiteral("--database"), base + c.query}, {}, MailDir());
      QVERIFY2(service.root.isEmpty(), qPrintable(c.query));
      QVERIFY2(service.output.contains(c.says), qPrintable(c.query + u' ' + service.output));
      if (service.process->state() != QProcess::NotRunning) {
        QVERIFY(service.process->waitForFinished(5000));
      }
      QCOMPARE(service.process->exitCode(), 1);
    }
  }

 private:
  QString MailDir() const { return cluster_.WorkDir(); }

  // Signs a teacher up and uploads through the service at root.
  void CheckServes(const QString& root, const QString& user) {
    const ServiceHttp http(root);
    const Account teacher{QStringLiteral("t_") + user, QStringLiteral("login"),
                          QStringLiteral("operate")};
    QCOMPARE(Register(http, teacher), QStringLiteral("Success!"));
    QCOMPARE(Change(http, QStringLiteral("/score/setclass.php"), teacher, {{"class", "一班"}}),
             QStringLiteral("Success!"));
    QCOMPARE(Change(http, QStringLiteral("/score/student.php"), teacher,
                    {{"class", "一班"}, {"student", "张三"}}),
             QStringLiteral("Success!"));
    QCOMPARE(Upload(http, teacher, QStringLiteral("课堂"),
                    {ScoreLineText(QStringLiteral("一班"), QStringLiteral("张三"),
                                   QStringLiteral("3分"), QStringLiteral("2024-05-01 10:00:00"))}),
             QStringLiteral("Success!"));
  }

  // The application names of the connections to a database but this one's.
  // The names the service's connections (main, readers, writers) go by.
  QStringList ApplicationNames(const QString& database) const {
    QString error;
    QVariant names;
    [&] {
      QVERIFY2(cluster_.Sql(QStringLiteral("postgres"),
                            QStringLiteral("SELECT string_agg(DISTINCT application_name, ',' ORDER BY "
                                           "application_name) FROM pg_stat_activity WHERE "
                                           "datname = '%1' AND pid <> pg_backend_pid()")
                                .arg(database),
                            &error, &names),
               qPrintable(error));
    }();
    return names.toString().split(u',', Qt::SkipEmptyParts);
  }

  PgCluster cluster_;
  QString pgpass_;
};

}  // namespace zorvanix::testing

QTEST_GUILESS_MAIN(zorvanix::testing::PgConnectTest)
#include "pg_connect_test.moc"
