#pragma once
// SPDX-License-Identifier: MIT
// The tables of the board files: fixed-size records numbered by board, without gaps, record
// First first. All three tables (RemoteAccess boards 1 to 200, QuickBBS boards 1 to 200,
// FrontDoor folder slots 0 to 200) reach their records through this one type, so the
// numbering and its limits live here only.

namespace convert {

template <typename Record, int First, int Last>
struct NumberedRecords {
    Record Records[Last - First + 1];

    static constexpr bool Holds(int n) { return n >= First && n <= Last; }
    Record& operator[](int n) { return Records[n - First]; }
    const Record& operator[](int n) const { return Records[n - First]; }
    // Writes a record at number n; a number outside the table changes nothing.
    void Put(int n, const Record& record) {
        if (Holds(n)) (*this)[n] = record;
    }
};

}  // namespace convert
