// The moves of the DeviceNet assembly map: one cell for every (source word,
// its kind, target word, its kind), 4 x 5 x 4 x 5 cells, generated at build
// time from data/dn_move_table.txt.
#pragma once

class DnMoveTable {
public:
    static constexpr int kCells = 400;

    enum Move : char {
        kNone = '.',
        kPairTo01 = '1',   // the 32-bit item in words 1-2 moves to 0-1, word 0 to word 2
        kPairTo12Down = '2',  // the item in words 2-3 moves to 1-2, word 1 to word 3
        kPairTo12Up = '3',    // the item in words 0-1 moves to 1-2, word 2 to word 0
        kPairTo23 = '4',   // the item in words 1-2 moves to 2-3, word 3 to word 1
        kSwapWords = 'S',
        kSwapPairs = 'P',  // words 0-1 and 2-3 exchange
        kSwapBits = 'B',
    };

    // The move for a source and a target; none outside the table.
    static Move Lookup(int sourceWord, int sourceKind, int targetWord, int targetKind) {
        if (sourceWord < 0 || sourceWord > 3 || targetWord < 0 || targetWord > 3 || sourceKind < 0 ||
            sourceKind > 4 || targetKind < 0 || targetKind > 4)
            return kNone;
        return static_cast<Move>(kMoves[(sourceWord * 5 + sourceKind) * 20 + targetWord * 5 + targetKind]);
    }

private:
    static const char kMoves[kCells + 1];
};
