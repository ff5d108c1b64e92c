# Shell sources: commands.
target_sources(lumivane_shell PRIVATE
)
