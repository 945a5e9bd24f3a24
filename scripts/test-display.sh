# Sourced by the scripts that run the tests: the virtual X server they share.
# -noreset: by default the server resets each time its last client leaves, and a client that
# connects meanwhile is refused or cut (a window test then died of SIGPIPE as it opened its
# window). Tests in parallel come and go, so this happens in a full run.
test_display=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
