#pragma once

// The test class lives in a header because moc misreads the XML documents
// (raw strings) in the test source.
#include <QObject>

class TestJpz : public QObject {
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void cluesByNumberWithoutWords();
    void refusals_data();
    void refusals();
    void looksLikeJpz_data();
    void looksLikeJpz();
    void toolReadsJpz();
    void randomlyDamagedDocuments();
};
