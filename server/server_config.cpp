#include "server/server_config.h"

#include <QCommandLineParser>

namespace zorvanix::server {
namespace {

bool ParseListen(const QString& text, ServerConfig* config) {
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0) return false;
  bool ok = false;
  const uint port = text.sliced(colon + 1).toUInt(&ok);
  if (!ok || port > 65535) return false;
  QString host = text.first(colon);
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.sliced(1, host.size() - 2);
  config->listen_host = host;
  config->listen_port = static_cast<quint16>(port);
  return true;
}

bool ParsePositive(const QString& text, qint64* value) {
  bool ok = false;
  const qint64 parsed = text.toLongLong(&ok);
  if (!ok || parsed <= 0) return false;
  *value = parsed;
  return true;
}

}  // namespace

std::optional<ServerConfig> ParseServerArguments(const QStringList& arguments,
                                                 QString* exit_message, int* exit_code) {
  ServerConfig config;
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The Zorvanix scoring service: accounts, classes, students, topics, criteria and scores "
      "of every teacher, served over HTTP below /score/."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the service version and exit."));
  const QCommandLineOption listen(
      QStringLiteral("listen"),
      QStringLiteral("Address and port to listen on, HOST:PORT (default 127.0.0.1:8808). "
                     "Port 0 picks a free port; the line \"listening on http://HOST:PORT\" on "
                     "standard output says which."),
      QStringLiteral("host:port"));
  const QCommandLineOption database(
      QStringLiteral("database"),
      QStringLiteral("Where the data lives: sqlite:PATH (default sqlite:./zorvanix.db) or "
                     "postgresql://USER:PASSWORD@HOST:PORT/DBNAME. The schema is created or "
                     "migrated on start."),
      QStringLiteral("url"));
  const QCommandLineOption mail_spool(
      QStringLiteral("mail-spool"),
      QStringLiteral("Folder that receives one RFC 5322 file per outgoing mail (default "
                     "./mail-spool). Used unless --smtp is given."),
      QStringLiteral("dir"));
  const QCommandLineOption smtp(
      QStringLiteral("smtp"),
      QStringLiteral("Send mail through this SMTP relay instead of the spool: smtp://HOST:PORT "
                     "(plain SMTP, no login)."),
      QStringLiteral("url"));
  const QCommandLineOption mail_from(
      QStringLiteral("mail-from"),
      QStringLiteral("Sender address of outgoing mail (default zorvanix@localhost)."),
      QStringLiteral("address"));
  const QCommandLineOption vendor(
      QStringLiteral("vendor"),
      QStringLiteral("Also serve the maker's pages: /version.php, /update.php and /."));
  const QCommandLineOption vendor_version(
      QStringLiteral("vendor-version"),
      QStringLiteral("Version announced by /version.php (default: this service's version)."),
      QStringLiteral("text"));
  const QCommandLineOption seed_demo(
      QStringLiteral("seed-demo"),
      QStringLiteral("Create the demo teacher (account demo, login password demo123, operation "
                     "password op123) with classes, students, topics and scores, unless it "
                     "exists."));
  const QCommandLineOption password_cost(
      QStringLiteral("password-cost"),
      QStringLiteral("Argon2id cost of new password hashes: interactive (default) or min "
                     "(for tests and dataset generation only)."),
      QStringLiteral("interactive|min"));
  const QCommandLineOption sqlite_sync(
      QStringLiteral("sqlite-sync"),
      QStringLiteral("SQLite synchronous mode: normal (default; every acknowledged change "
                     "survives a crash of the service) or full (survives a power cut too, at "
                     "the cost of one disk flush per change)."),
      QStringLiteral("normal|full"));
  const QCommandLineOption max_body(
      QStringLiteral("max-body"),
      QStringLiteral("Largest request body accepted, in bytes (default 1048576); larger "
                     "requests are answered 413."),
      QStringLiteral("bytes"));
  const QCommandLineOption account_failures(
      QStringLiteral("max-failures-account"),
      QStringLiteral("Wrong passwords accepted per account within the failure window before "
                     "its password checks are refused (default 10)."),
      QStringLiteral("count"));
  const QCommandLineOption address_failures(
      QStringLiteral("max-failures-address"),
      QStringLiteral("Wrong passwords accepted per client address within the failure window "
                     "(default 100)."),
      QStringLiteral("count"));
  const QCommandLineOption failure_window(
      QStringLiteral("failure-window"),
      QStringLiteral("Length of the failure window in seconds (default 900)."),
      QStringLiteral("seconds"));
  const QCommandLineOption no_access_log(
      QStringLiteral("no-access-log"),
      QStringLiteral("Do not write the access log (one line per request on standard error)."));
  for (const auto* option :
       {&help, &version, &listen, &database, &mail_spool, &smtp, &mail_from, &vendor,
        &vendor_version, &seed_demo, &password_cost, &sqlite_sync, &max_body, &account_failures,
        &address_failures, &failure_window, &no_access_log}) {
    parser.addOption(*option);
  }

  auto fail = [&](const QString& message) -> std::optional<ServerConfig> {
    *exit_message = QStringLiteral("zorvanix-server: %1\nTry --help.\n").arg(message);
    *exit_code = 2;
    return std::nullopt;
  };
  if (!parser.parse(arguments)) return fail(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
  }
  if (parser.isSet(help)) {
    *exit_message = parser.helpText();
    *exit_code = 0;
    return std::nullopt;
  }
  if (parser.isSet(version)) {
    *exit_message =
        QStringLiteral("zorvanix-server %1\n").arg(QStringLiteral(ZORVANIX_SERVER_VERSION));
    *exit_code = 0;
    return std::nullopt;
  }
  if (parser.isSet(listen) && !ParseListen(parser.value(listen), &config)) {
    return fail(QStringLiteral("--listen wants HOST:PORT, not %1").arg(parser.value(listen)));
  }
  if (parser.isSet(database)) config.database = parser.value(database);
  if (parser.isSet(mail_spool)) config.mail_spool = parser.value(mail_spool);
  if (parser.isSet(smtp)) config.smtp = parser.value(smtp);
  if (parser.isSet(mail_from)) config.mail_from = parser.value(mail_from);
  config.vendor = parser.isSet(vendor);
  if (parser.isSet(vendor_version)) config.vendor_version = parser.value(vendor_version);
  config.seed_demo = parser.isSet(seed_demo);
  config.access_log = !parser.isSet(no_access_log);
  if (parser.isSet(password_cost)) {
    const QString cost = parser.value(password_cost);
    if (cost == u"interactive") {
      config.password_cost = PasswordCost::kInteractive;
    } else if (cost == u"min") {
      config.password_cost = PasswordCost::kMinimum;
    } else {
      return fail(QStringLiteral("--password-cost is interactive or min, not %1").arg(cost));
    }
  }
  if (parser.isSet(sqlite_sync)) {
    const QString sync = parser.value(sqlite_sync);
    if (sync == u"normal") {
      config.sqlite_sync = SqliteSync::kNormal;
    } else if (sync == u"full") {
      config.sqlite_sync = SqliteSync::kFull;
    } else {
      return fail(QStringLiteral("--sqlite-sync is normal or full, not %1").arg(sync));
    }
  }
  qint64 number = 0;
  if (parser.isSet(max_body)) {
    if (!ParsePositive(parser.value(max_body), &number))
      return fail(QStringLiteral("bad --max-body"));
    config.max_body_bytes = number;
  }
  if (parser.isSet(account_failures)) {
    if (!ParsePositive(parser.value(account_failures), &number)) {
      return fail(QStringLiteral("bad --max-failures-account"));
    }
    config.max_failures_per_account = static_cast<int>(std::min<qint64>(number, 1 << 30));
  }
  if (parser.isSet(address_failures)) {
    if (!ParsePositive(parser.value(address_failures), &number)) {
      return fail(QStringLiteral("bad --max-failures-address"));
    }
    config.max_failures_per_address = static_cast<int>(std::min<qint64>(number, 1 << 30));
  }
  if (parser.isSet(failure_window)) {
    if (!ParsePositive(parser.value(failure_window), &number)) {
      return fail(QStringLiteral("bad --failure-window"));
    }
    config.failure_window_seconds = static_cast<int>(std::min<qint64>(number, 1 << 30));
  }
  return config;
}

}  // namespace zorvanix::server
