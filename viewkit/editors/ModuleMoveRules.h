// The rules of the module tree's moves: one cell for each combination of the
// six word types around a dragged word and the word it is dropped on (before,
// at and after the source; before, at and after the target), each with an
// offered flag and the action that the move performs. The cells are generated
// at build time from the rules in data/module_move_rules.txt.
#pragma once
#include <cstdint>

class ModuleMoveRules {
public:
    static constexpr int kCells = 6 * 6 * 6 * 6 * 6 * 6;

    enum Action : int32_t {
        kExchangeWords = 1,      // source with target
        kExchangeBits = 2,       // source bit with target bit
        kExchangePairUp = 3,     // source with target, source + 1 with target + 1
        kExchangePairDown = 4,   // source with target - 1, source + 1 with target
        kRefused = 5,
        kNoRule = 6,
        kExchangeBefore = 7,     // source - 1 with target - 1, source with target
        kExchangeAcross = 8,     // source - 1 with target, source with target + 1
    };

    struct Cell {
        int32_t offered;  // 1 offered, 0 not
        int32_t action;
    };

    // The cell index of the six word types (each 0 to 5).
    static constexpr int Index(int a, int b, int c, int d, int e, int f) {
        return 7776 * a + 1296 * b + 216 * c + 36 * d + 6 * e + f;
    }
    // The cell of the six word types; refused for a type outside 0 to 5.
    static Cell Lookup(int a, int b, int c, int d, int e, int f) {
        for (int k : {a, b, c, d, e, f})
            if (k < 0 || k > 5) return {0, kNoRule};
        return At(Index(a, b, c, d, e, f));
    }
    static Cell At(int index) {
        if (index < 0 || index >= kCells) return {0, kNoRule};
        int32_t action = kCodes[index] - '0';
        bool offered = action != kRefused && action != kNoRule;
        return {offered ? 1 : 0, action};
    }

private:
    static const char kCodes[kCells + 1];
};
