// CMessageWatch: notes which messages a store shows while the watch lives.
//
// It lends the store a port (CUiLoan) that passes every call on to the store's own port
// unchanged and remembers the number of each message, question and prompt, so that a caller
// can tell whether the store has already said why an operation failed before it adds a word
// of its own. The store gets its own port back when the watch ends. Nothing here fails.
#pragma once

#include <vector>

#include "core/store/uiloan.h"
#include "core/store/uiportwrapper.h"

class CMessageWatch : public CUiPortWrapper {
public:
    explicit CMessageWatch(CBlockStore& store);
    CMessageWatch(const CMessageWatch&) = delete;
    CMessageWatch& operator=(const CMessageWatch&) = delete;

    // Whether message `id` was shown while the watch lived.
    bool Shown(int id) const;

protected:
    void BeforeInteraction(int id) override;

private:
    std::vector<int> m_shown;
    CUiLoan m_loan;
};
