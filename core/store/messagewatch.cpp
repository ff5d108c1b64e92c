/*
 * Records every id passed to BeforeInteraction, duplicates included, and answers Shown by a linear
 * search of that list.
 */
#include "core/store/messagewatch.h"

#include <algorithm>

CMessageWatch::CMessageWatch(CBlockStore& store) : CUiPortWrapper(store.Ui()), m_loan(store, *this) {}

bool CMessageWatch::Shown(int id) const { return std::find(m_shown.begin(), m_shown.end(), id) != m_shown.end(); }

void CMessageWatch::BeforeInteraction(int id) { m_shown.push_back(id); }
