#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement, kept for the life of its connection. Callers bind, step, read
// the columns of the current row and then reset: a statement left unreset would keep its read
// snapshot open and hide what other copies of Kiv write.
class CSqliteStatement {
public:
    CSqliteStatement() = default;
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    // Returns SQLite's result code; on failure the statement stays unprepared.
    int prepare(sqlite3* database, const char* sql);
    void finalize();
    bool isPrepared() const { return statement != nullptr; }

    void bind(int index, qint64 value);
    void bind(int index, const QString& text);
    void bindBlob(int index, const QByteArray& bytes);

    // SQLITE_ROW, SQLITE_DONE or an (extended) error code.
    int step();
    // Ends the current use: releases locks and snapshot and clears the bindings.
    void reset();

    qint64 columnInteger(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;

private:
    sqlite3_stmt* statement = nullptr;
};
