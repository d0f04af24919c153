/*
 * Wraps one sqlite3_stmt handle and turns its results into Qt types. The handle is null whenever
 * the statement is unprepared, and step and reset check for that, so a statement finalized by a
 * closing connection stays harmless to use.
 */
#include "settings/CSqliteStatement.h"

#include <sqlite3.h>

CSqliteStatement::~CSqliteStatement() {
    finalize();
}

int CSqliteStatement::prepare(sqlite3* database, const char* sql) {
    // Finalizing first lets the statement be prepared again, on a new connection, without leaking
    // the old handle.
    finalize();
    const int rc =
        sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    // Finalizing on failure keeps the handle null, so isPrepared reports false.
    if (rc != SQLITE_OK) {
        finalize();
    }
    return rc;
}

void CSqliteStatement::finalize() {
    sqlite3_finalize(statement);
    statement = nullptr;
}

void CSqliteStatement::bind(int index, qint64 value) {
    sqlite3_bind_int64(statement, index, value);
}

void CSqliteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this method
    // returns.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void CSqliteStatement::bindBlob(int index, const QByteArray& bytes) {
    // A zero-length blob must still be a blob, not NULL, so that NOT NULL holds.
    sqlite3_bind_blob(statement, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()),
                      SQLITE_TRANSIENT);
}

int CSqliteStatement::step() {
    return statement ? sqlite3_step(statement) : SQLITE_MISUSE;
}

void CSqliteStatement::reset() {
    if (!statement) {
        return; // finalized because its connection closed while it was in use
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

qint64 CSqliteStatement::columnInteger(int column) const {
    return sqlite3_column_int64(statement, column);
}

QString CSqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The explicit byte count keeps embedded zero bytes in the text.
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QByteArray CSqliteStatement::columnBlob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(statement, column));
}
