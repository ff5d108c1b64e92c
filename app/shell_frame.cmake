# Shell sources: frame.
target_sources(lumivane_shell PRIVATE
)
