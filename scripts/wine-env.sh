# Wine settings for running the Windows builds. Source it with the build folder whose prefix
# to use:   source scripts/wine-env.sh build/win64
#
# Defines:
#   wine64_run EXE ARGS...   a 64-bit program, through the 64-bit loader itself: Debian's
#                            `wine` prefers the 32-bit loader when 32-bit Wine is installed, and
#                            that loader runs emulated here (a minute per launch)
#   wine32_run EXE ARGS...   a 32-bit program: started from the native 64-bit `start`, so
#                            that only the program itself runs emulated; returns its exit code
#   ensure_prefix            creates the prefix once (with 32-bit support), safe to call from
#                            parallel jobs
#   wine_winpath PATH        the Windows form (Z:\...) of an absolute Unix path
#   wine_stop                ends the prefix's Wine processes (call before the display goes)
#   display_start            starts a private X server and exports DISPLAY; the server picks
#                            a free display number itself, so parallel starts cannot collide
#   display_stop             ends that server
#   session_start            a shared display and a persistent Wine server for this build
#                            folder, kept between programs (saves the seconds that a cold
#                            start of Wine's desktop costs); recorded in BUILD/wine-session
#   session_attach           uses the shared session when it is alive (exports DISPLAY)
#   session_stop             ends the shared session
# Windows programs need a display: display_start, or run under `xvfb-run -a`.

if [ $# -lt 1 ] || [ -z "${1:-}" ]; then
  echo "usage: source wine-env.sh BUILD_FOLDER" >&2
  return 2 2>/dev/null || exit 2
fi

WINE_BUILD_DIR="$(cd "$1" && pwd)"
export WINEPREFIX="$WINE_BUILD_DIR/wineprefix"
export WINEDEBUG=-all
# No prompts to install the .NET and HTML engines while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64_LOADER=/usr/lib/wine/wine64
WINE32_LOADER=/usr/lib/wine/wine
WINESERVER_BIN=/usr/lib/wine/wineserver

wine64_run() {
  "$WINE64_LOADER" "$@"
}

wine32_run() {
  "$WINE64_LOADER" start /wait /unix "$@"
}

wine_winpath() {
  local p="$1"
  case "$p" in
    /*) ;;
    *) p="$PWD/$p" ;;
  esac
  printf 'Z:%s\n' "${p//\//\\}"
}

wine_stop() {
  "$WINESERVER_BIN" -k 2>/dev/null || true
  "$WINESERVER_BIN" -w 2>/dev/null || true
}

# The prefix counts as made once its marker exists: an interrupted first run leaves no marker,
# and the next call starts over.
ensure_prefix() {
  local marker="$WINEPREFIX/.prefix-ready"
  [ -e "$marker" ] && return 0
  # The shipped stub is a 32-bit program: its loader must start here (through the emulator).
  if ! "$WINE32_LOADER" --version >/dev/null 2>&1; then
    echo "wine: the 32-bit loader $WINE32_LOADER does not run; run scripts/install.sh" >&2
    return 1
  fi
  mkdir -p "$WINE_BUILD_DIR"
  (
    flock 9
    if [ ! -e "$marker" ]; then
      echo "wine: creating prefix $WINEPREFIX (a few minutes, once per build folder)" >&2
      rm -rf "$WINEPREFIX"
      local start=$SECONDS
      local own_display=0
      if [ -z "${DISPLAY:-}" ]; then
        display_start
        own_display=1
      fi
      "$WINE64_LOADER" wineboot -i >/dev/null 2>&1 || true
      # A virtual desktop: Wine then draws the window frames itself (screenshots show the
      # caption) and hiding a window does not wait for a window manager that Xvfb lacks.
      "$WINE64_LOADER" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
      "$WINE64_LOADER" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
        >/dev/null 2>&1 || true
      "$WINESERVER_BIN" -w
      [ $own_display = 0 ] || display_stop
      # Without the 32-bit side the shipped stub cannot run: fail here rather than later.
      if [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ] ||
        ! grep -q '"Desktop"="Default"' "$WINEPREFIX/user.reg" 2>/dev/null; then
        echo "wine: prefix creation failed in $WINEPREFIX" >&2
        exit 1
      fi
      touch "$marker"
      echo "wine: prefix ready after $((SECONDS - start)) s" >&2
    fi
  ) 9>"$WINE_BUILD_DIR/wineprefix.lock"
}

display_start() {
  local fifo n=""
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 30 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    echo "display: Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=":$n"
}

display_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

WINE_SESSION_FILE="$WINE_BUILD_DIR/wine-session"

# A recorded server counts only while that process id still belongs to an X server.
session_xvfb_alive() {
  [ -n "${1:-}" ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ]
}

session_stop() {
  local display pid
  if [ -f "$WINE_SESSION_FILE" ]; then
    read -r display pid <"$WINE_SESSION_FILE" || true
    DISPLAY="$display" wine_stop
    ! session_xvfb_alive "${pid:-}" || kill "$pid" 2>/dev/null || true
    rm -f "$WINE_SESSION_FILE"
  fi
}

session_start() {
  session_stop
  display_start
  "$WINESERVER_BIN" -p </dev/null >/dev/null 2>&1
  # Bring up Wine's desktop now rather than in the first program that needs it.
  "$WINE64_LOADER" cmd /c exit </dev/null >/dev/null 2>&1 || true
  echo "$DISPLAY $XVFB_PID" >"$WINE_SESSION_FILE"
  XVFB_PID="" # the session outlives this shell
}

session_attach() {
  local display pid
  [ -f "$WINE_SESSION_FILE" ] || return 1
  read -r display pid <"$WINE_SESSION_FILE" || return 1
  session_xvfb_alive "${pid:-}" || return 1
  export DISPLAY="$display"
}
