# Text export and import engines (headless core).
target_sources(lumivane_core PRIVATE
)
