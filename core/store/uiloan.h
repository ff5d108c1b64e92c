// CUiLoan: lends a store another UI port for as long as it lives.
//
// Whole-store work (compaction, rebuild, merge, export and import) reports through the UI
// port of whoever started it; while the loan lives, the store's own messages (a full disk,
// the size limit) reach the same user through that port. On destruction the store gets its
// previous port back, whatever way the work ended. Nothing here fails.
#pragma once

#include "core/store/blockstore.h"

class CUiLoan {
public:
    CUiLoan(CBlockStore& store, CUiPort& ui) : m_store(store), m_old(&store.Ui()) {
        store.SetUiPort(&ui);
    }
    ~CUiLoan() { m_store.SetUiPort(m_old); }
    CUiLoan(const CUiLoan&) = delete;
    CUiLoan& operator=(const CUiLoan&) = delete;

private:
    CBlockStore& m_store;
    CUiPort* m_old;
};
