# Old-version migration engine and the converter protocol (headless core).
target_sources(lumivane_core PRIVATE
)
