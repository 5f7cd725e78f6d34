#pragma once

// The test class lives in a header because moc misreads the JSON documents
// (with "//" inside raw strings) in the test source.
#include <QObject>

class TestIpuz : public QObject {
    Q_OBJECT

private slots:
    void looksLikeIpuz_data();
    void looksLikeIpuz();
    void wrappers_data();
    void wrappers();
    void refusals_data();
    void refusals();
    void squares_data();
    void squares();
    void texts_data();
    void texts();
    void clues_data();
    void clues();
    void unplaceableClues_data();
    void unplaceableClues();
    void textEncoding_data();
    void textEncoding();
    void writerLayout();
    void writerTextRoundTrip_data();
    void writerTextRoundTrip();
    void rebusLimit_data();
    void rebusLimit();
    void writerRejectsBadContents_data();
    void writerRejectsBadContents();
    void randomPuzzlesRoundTrip();
    void randomAndMutatedDocuments();
    void deepNesting();
    void manyKeys_data();
    void manyKeys();
    void readCrosswordFile_data();
    void readCrosswordFile();
    void convertTool();
    void samplePuzzles_data();
    void samplePuzzles();
    void samplesCoverCirclesAndRebus();
};
