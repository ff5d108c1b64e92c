# Merge, takeover, compaction and rebuild engines (headless core).
target_sources(lumivane_core PRIVATE
)
