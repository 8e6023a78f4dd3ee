# Shared by scripts/test-windows and scripts/screenshot-windows: a fresh Wine
# prefix set up as a Chinese user's Windows shows the window program, and a
# virtual display for its windows.

# qlxbs_wine_prefix: makes $WINEPREFIX (which must be set) a fresh prefix.
# Windows links its dialog font (Tahoma, what "MS Shell Dlg" maps to) to
# Microsoft YaHei UI for Chinese characters; Wine links it to the same names,
# which are not on this machine: they are replaced by WenQuanYi Micro Hei
# (fonts-wqy-microhei), a sans-serif Chinese font of the same kind.
qlxbs_wine_prefix() {
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
  local face
  for face in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
      /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  # Every window in one virtual desktop, framed as Windows frames it. Without
  # it, on a display without a window manager, Wine waits two seconds for
  # each closed window to be withdrawn.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ \
    /d "${QLXBS_WINE_DESKTOP:-1280x1024}" /f >/dev/null 2>&1
  wineserver -w
}

# qlxbs_start_xvfb [WIDTHxHEIGHT]: starts Xvfb on a free display (1280×1024
# unless a larger size is given, one that holds a Wine desktop of that size
# whole) and exports DISPLAY; its process id lands in xvfb_pid for the
# caller's clean-up.
xvfb_pid=""
qlxbs_start_xvfb() {
  local n size=${1:-1280x1024}
  local width=${size%x*} height=${size#*x}
  [ "$width" -ge 1280 ] || width=1280
  [ "$height" -ge 1024 ] || height=1024
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "Xvfb did not start" >&2
  return 1
}
