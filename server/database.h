// One connection to the service's database through Qt SQL, SQLite or
// PostgreSQL, with cached prepared statements and the schema migrations.
#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/database_lock.h"
#include "server/pg_statements.h"
#include "server/server_config.h"

namespace zorvanix::server {

class SqliteStatements;

// A statement that failed. Handlers let it travel up to the HTTP front, which
// rolls the transaction back (by unwinding it) and answers 500.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database cannot be reached just now (PostgreSQL restarting, the
// network down): the request is refused with a "try again" answer, and the
// next request tries to reconnect.
class DatabaseUnavailable : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// Copies the SQLite write-ahead log back into the database file from a
// thread of its own, so the disk flushes of a checkpoint never hold up the
// thread that answers requests.
//
// Under a steady stream of changes these copies never catch up with the
// last commit, and SQLite starts the log over only when a write begins with
// every frame copied; so the log would grow without end. Once it is longer
// than its limit the checkpointer says so (LogLong); the owner then stops
// opening new batches for a moment (reads go on), the checkpointer copies
// the few frames left (CatchUp), and the next write starts the log over.
// No checkpoint ever runs on the serving connection.
class WalCheckpointer {
 public:
  // on_long runs on the owner's thread when the log has passed the limit.
  WalCheckpointer(QString path, qint64 limit_bytes, QObject* owner,
                  std::function<void()> on_long);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // The last checkpoint found the log longer than the limit.
  bool LogLong() const { return log_long_.load(); }
  // Copies what it can of the log now (to the end, retrying for a short
  // time, when to_end), then runs done on the owner's thread.
  void CatchUp(std::function<void()> done, bool to_end);
  // Times the log was found fully copied by CatchUp.
  quint64 CatchUps() const { return catch_ups_.load(); }

 private:
  void Run();
  // One PASSIVE checkpoint; true when nothing of the log is left to copy.
  bool Checkpoint(QSqlQuery& query);

  QString path_;
  qint64 limit_bytes_;
  QObject* owner_;
  std::function<void()> on_long_;
  std::atomic<bool> log_long_{false};
  std::atomic<quint64> catch_ups_{0};
  qint64 page_bytes_ = 4096;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  struct Request {
    std::function<void()> done;
    bool to_end = false;
  };
  std::vector<Request> catch_up_;  // under mutex_
  std::thread thread_;
};

// Makes the SQLite write-ahead log durable for many commits at once. The
// connection commits without a flush of its own (its writes reach the
// operating system at once); before a change is answered, this flusher
// flushes the log file from a thread of its own, and one flush covers every
// commit that had been written when it began. While it runs, the service
// goes on serving and committing; the commits queued meanwhile share the
// next flush. So a change is on the disk before its answer leaves, and the
// disk's flush time limits flushes per second, not changes per second.
class WalFlusher {
 public:
  // wal_path: the "-wal" file next to the database.
  explicit WalFlusher(QString wal_path);
  ~WalFlusher();
  WalFlusher(const WalFlusher&) = delete;
  WalFlusher& operator=(const WalFlusher&) = delete;

  // done(true) runs (on the owning thread, which runs a Qt event loop) once
  // the flushed mark has passed `needs`; answers run in the order they were
  // queued. done(false): what the answer depended on was lost (FailRange).
  void Enqueue(quint64 needs, std::function<void(bool)> done);
  // Everything up to mark `committed` has been written: flush it.
  void RequestFlush(quint64 committed);
  // A flush is asked for or running.
  bool Busy();
  // The answers that depend on marks in (after, upto] were never committed.
  void FailRange(quint64 after, quint64 upto);
  // Runs on the owning thread after each flush's answers have gone.
  void AfterFlush(std::function<void()> hook) { after_flush_ = std::move(hook); }
  // Flushes now, on the calling thread (start-up, shutdown).
  bool FlushNow();
  quint64 Flushes() const { return flushes_.load(); }

 private:
  void Run();
  bool SyncFile();
  void Deliver(quint64 flushed);

  QString wal_path_;
  int fd_ = -1;
  std::mutex file_mutex_;  // fd_ and its reopening
  std::mutex mutex_;
  std::condition_variable wake_;
  quint64 requested_ = 0;  // under mutex_
  quint64 flushed_ = 0;    // under mutex_
  bool stop_ = false;
  std::atomic<quint64> flushes_{0};
  // Waiting answers, in the order they were written; touched on the owning
  // thread only.
  struct Waiting {
    quint64 needs = 0;
    std::function<void(bool)> done;
    bool lost = false;
  };
  std::vector<Waiting> waiting_;
  std::function<void()> after_flush_;
  QObject owner_thread_;  // receives the flushed notices
  std::thread thread_;
};

using Row = QVariantList;
using Args = std::initializer_list<QVariant>;

class Database {
 public:
  // address: "sqlite:PATH" or a PostgreSQL connection URI
  // ("postgresql://user:pass@host:port/db?sslmode=require&...", or
  // "postgresql:///db?host=/run/postgresql" for a local socket).
  // log_limit_bytes: SQLite, how long the write-ahead log may grow before it
  // is started over (see WalCheckpointer).
  static std::unique_ptr<Database> Open(const QString& address, SqliteSync sync, QString* error,
                                        qint64 log_limit_bytes = kDefaultLogLimitBytes);
  static constexpr qint64 kDefaultLogLimitBytes = 32 << 20;
  // A connection that only reads, for a reader thread (created and used on
  // that thread): on SQLite it sees the last committed state and never
  // writes or checkpoints; on PostgreSQL it heals after an outage as the
  // main connection does.
  static std::unique_ptr<Database> OpenReader(const QString& address, QString* error);
  // The libpq connection settings of a PostgreSQL URI, as keyword/value
  // pairs (the password left out of the text of errors). Empty with *error
  // set when the URI is not one or names an unknown or invalid setting.
  static std::optional<std::vector<std::pair<QString, QString>>> PostgresSettings(
      const QString& address, QString* error);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool IsPostgres() const { return postgres_; }

  // Every row of a query, read at once so no statement stays open (an open
  // SQLite read would hold back the WAL checkpoint).
  std::vector<Row> Select(const char* sql, Args args = {});
  // The same with arguments counted at run time.
  std::vector<Row> Select(const char* sql, const QVariantList& args);
  int Execute(const char* sql, const QVariantList& args);
  std::optional<Row> SelectOne(const char* sql, Args args = {});
  // An INSERT ... RETURNING id.
  qint64 InsertReturningId(const char* sql, Args args = {});
  // Rows changed.
  int Execute(const char* sql, Args args = {});

  void Begin();
  void Commit();
  // Runs done once every change made so far through this connection is as
  // durable as the configured mode promises: at once on PostgreSQL (its
  // commit waits for its own flush) and with --sqlite-sync normal; after the
  // next flush of the log with the default full mode.
  // done(false) when the change it waited for could not be committed after
  // all (its batch was lost, see below); the answer is then a failure.
  void WhenDurable(std::function<void(bool)> done);
  // Runs done once every change committed so far is durable: what a read on
  // another connection can have seen. At once on PostgreSQL and with
  // --sqlite-sync normal.
  void WhenCommittedDurable(std::function<void(bool)> done);
  // The mark of the writes so far, and whether the writes up to a mark are
  // committed (visible to the other connections).
  quint64 WrittenMark() const { return written_; }
  bool Committed(quint64 mark) const {
    return mark <= committed_ || (!batch_open_ && !in_transaction_);
  }
  // While the checkpointer catches up with the log, no new batch opens:
  // the service holds back its writes and runs them in order afterwards.
  bool WritesHeld() const { return writes_held_; }
  void WhenWritable(std::function<void()> run);
  // Times the log was started over after a catch-up (SQLite).
  quint64 LogCatchUps() const { return checkpointer_ ? checkpointer_->CatchUps() : 0; }
  // Called when a batch of changes already answered inside the service (but
  // not yet sent) could not be committed: caches built from it must go.
  void OnBatchLost(std::function<void()> hook) { on_batch_lost_ = std::move(hook); }
  // Log flushes so far (full mode): fewer than the changes they covered.
  quint64 Flushes() const { return flusher_ ? flusher_->Flushes() : 0; }
  void Rollback();
  bool InTransaction() const { return in_transaction_; }
  // PostgreSQL: connections opened so far (1 + reconnections).
  int Connections() const { return connections_; }

  // Creates the schema or brings it up to date, each step in a transaction.
  bool Migrate(QString* error);
  int SchemaVersion();

 private:
  Database(QString connection_name, bool postgres);
  // Runs one statement; fills rows when given; returns the rows changed.
  int Statement(const char* sql, const QVariant* args, qsizetype count, std::vector<Row>* rows);
  bool TakeSqliteHandle(const QSqlDatabase& db, const QString& address, QString* error);
  bool ApplyPragmas(SqliteSync sync, QString* error);

  QString connection_name_;
  bool postgres_ = false;
  std::unique_ptr<SqliteFileLock> file_lock_;  // SQLite: this process alone on the file
  bool in_transaction_ = false;
  // SQLite: every statement runs through SQLite's own interface.
  std::unique_ptr<SqliteStatements> sqlite_;
  // PostgreSQL: every statement prepared once per connection, through libpq.
  PgStatements pg_;
  std::unique_ptr<WalCheckpointer> checkpointer_;
  std::unique_ptr<WalFlusher> flusher_;
  // Marks: written_ counts writes (statements and commits) so far;
  // committed_ is written_ as of the last real commit.
  quint64 written_ = 0;
  quint64 committed_ = 0;
  // With the flusher, requests are savepoints inside a batch transaction
  // that commits when no flush is running, so the changes served while one
  // flush runs share one commit and the next flush.
  bool batch_open_ = false;
  bool commit_scheduled_ = false;  // a commit of the open batch is posted
  quint64 batch_start_ = 0;
  std::function<void()> on_batch_lost_;
  bool Control(const char* sql);
  void MaybeCommitBatch();
  // Between two batches, when the log is long: hold writes back while the
  // checkpointer copies what is left of it.
  void MaybeCatchUpLog();
  void ReleaseWrites();
  // Idle, copying most of a long log while writes go on, ready to hold the
  // writes for the rest, holding them.
  enum class LogPhase { kIdle, kCopying, kReady, kHolding };
  LogPhase log_phase_ = LogPhase::kIdle;
  qint64 log_limit_bytes_ = kDefaultLogLimitBytes;
  bool writes_held_ = false;
  std::vector<std::function<void()>> held_writes_;
  QString wal_path_;
  void CommitBatch();
  // Posts the open batch's commit to the event loop (SQLite and PostgreSQL).
  void ScheduleCommit();
  void BatchLost();

  // --- PostgreSQL: the connection, healed after an outage, and the batch of
  // requests that share one commit.
  bool ConnectPostgres(QString* error);
  // Reconnects when the connection was lost and no transaction depends on
  // it; throws DatabaseUnavailable when the database stays out of reach.
  void EnsureConnected();
  // After a failed statement: notes whether the connection itself is gone.
  bool CheckConnectionLost();
  void DropStatements();
  // A statement that cannot be prepared (BEGIN, SAVEPOINT, COMMIT ...).
  bool PgControl(const char* sql, QString* failure = nullptr);
  void PgBegin();
  void PgCommit();
  void PgRollback();
  bool PgCommitBatch();
  void PgBatchLost();
  void PgScheduleDelivery();
  void PgDeliver();
  bool connection_lost_ = false;
  bool release_pending_ = false;         // the last request's savepoint is still open
  bool savepoint_deferred_ = false;      // the request's savepoint goes with its first statement
  qint64 last_connect_failure_ms_ = -1;  // steady clock, ms
  int connections_ = 0;
  struct PgWaiting {
    std::function<void(bool)> done;
    bool lost = false;
    bool settled = false;  // its batch has committed or was lost
  };
  std::vector<PgWaiting> pg_waiting_;
  QObject owner_;  // runs the scheduled batch commit on the owning thread
};

// Begin on construction, roll back on destruction unless committed: a handler
// that returns early or throws leaves nothing half done.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.Begin(); }
  ~Transaction() {
    if (!done_) db_.Rollback();
  }
  void Commit() {
    db_.Commit();
    done_ = true;
  }

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace zorvanix::server
