# The Windows build: cross-compiled with mingw-w64 against the Windows SDK in ../shared/windows-sdk
# (Qt and MariaDB Connector/C built for Windows), and run under Wine. Used by scripts/build-windows
# and scripts/test.
#
#   pavora_windows_build ROOT      unpack the SDK (checked against its sha256) into ROOT/build-windows/sdk,
#                                  configure ROOT/build-windows/build with its toolchain file and build
#                                  Pavora.exe and the test executables with two jobs
#   pavora_windows_deploy ROOT     ROOT/dist/Pavora-VERSION-win64/ (the exe, its DLLs and plugins, a
#                                  sample Pavora.INI) and its zip; sets PAVORA_WINDOWS_DIST
#   pavora_windows_installer ROOT  ROOT/dist/Pavora-VERSION-setup.exe from packaging/windows/pavora.nsi
#                                  and the deployed folder (makensis); sets PAVORA_WINDOWS_SETUP
#   pavora_windows_sign FILE       signs FILE with Authenticode when PAVORA_SIGN_PFX names a certificate
#                                  (PAVORA_SIGN_PASSWORD, PAVORA_SIGN_TIMESTAMP: lib/authenticode-sign)
#   pavora_windows_test_certificate DIR   a throw-away certificate for the tests' signed build
#   pavora_wine_start ROOT         a Wine prefix of our own in ROOT/build-windows/wine, fit for Qt
#                                  programs; exports WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES
#   pavora_wine_stop               ends the processes of that prefix (and only of that one)
#   pavora_wine_dpi N              the prefix's screen at N dots per inch (LogPixels; 96 is 100 %)
# shellcheck shell=bash

# shellcheck disable=SC2034 # used by the scripts that source this file
PAVORA_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    qt6-base-dev qt6-base-dev-tools cmake ninja-build xz-utils zip
    wine64 wine fonts-wine xvfb xauth nsis qt6-translations-l10n osslsigncode openssl
)

PAVORA_WINDOWS_SDK_TARBALL=${PAVORA_WINDOWS_SDK_TARBALL:-}
PAVORA_WINDOWS_SDK_SHA256=edbb9761a12273568e92e6edca8e9045f95dcfba593654f6f50b716f232695c5
# The SDK's libcurl add-on (Schannel TLS), beside the SDK tarball: the picture uploads.
PAVORA_WINDOWS_CURL_TARBALL_NAME=pavora-winsdk-curl-7.88.1.tar.xz
PAVORA_WINDOWS_CURL_SHA256=f058144e8928c806f0fc637ee6f7586ee1b41eb2b0beca5bacdc32b71a2ed3f9

# The tarball: as given, or where the shared folder lies beside the repository (or its worktree).
pavora_windows_sdk_tarball() {
    local root=$1 candidate
    if [[ -n $PAVORA_WINDOWS_SDK_TARBALL ]]; then
        echo "$PAVORA_WINDOWS_SDK_TARBALL"
        return 0
    fi
    for candidate in "$root/../shared/windows-sdk" "$root/../../shared/windows-sdk" /work/shared/windows-sdk; do
        if [[ -f $candidate/pavora-winsdk-mingw64-qt6.4.2.tar.xz ]]; then
            echo "$candidate/pavora-winsdk-mingw64-qt6.4.2.tar.xz"
            return 0
        fi
    done
    echo "the Windows SDK tarball was not found; set PAVORA_WINDOWS_SDK_TARBALL" >&2
    return 1
}

# Unpacks the SDK once; a later run checks only the stamp that records the tarball's sum.
pavora_windows_sdk() {
    local root=$1 sdk=$1/build-windows/sdk tarball sum
    PAVORA_WINDOWS_SDK=$sdk
    [[ -f $sdk/.sha256 && $(cat "$sdk/.sha256") == "$PAVORA_WINDOWS_SDK_SHA256" ]] && return 0
    tarball=$(pavora_windows_sdk_tarball "$root")
    sum=$(sha256sum "$tarball" | cut -d' ' -f1)
    if [[ $sum != "$PAVORA_WINDOWS_SDK_SHA256" ]]; then
        echo "$tarball: sha256 $sum, expected $PAVORA_WINDOWS_SDK_SHA256" >&2
        return 1
    fi
    rm -rf "$sdk"
    mkdir -p "$sdk"
    tar -xJf "$tarball" -C "$sdk" --strip-components=1
    echo "$sum" >"$sdk/.sha256"
}

# Unpacks the libcurl add-on into the SDK folder (its curl/), once, checked like the SDK.
pavora_windows_curl() {
    local root=$1 sdk=$1/build-windows/sdk tarball sum
    [[ -f $sdk/curl/.sha256 && $(cat "$sdk/curl/.sha256") == "$PAVORA_WINDOWS_CURL_SHA256" ]] && return 0
    tarball=$(dirname "$(pavora_windows_sdk_tarball "$root")")/$PAVORA_WINDOWS_CURL_TARBALL_NAME
    sum=$(sha256sum "$tarball" | cut -d' ' -f1)
    if [[ $sum != "$PAVORA_WINDOWS_CURL_SHA256" ]]; then
        echo "$tarball: sha256 $sum, expected $PAVORA_WINDOWS_CURL_SHA256" >&2
        return 1
    fi
    rm -rf "$sdk/curl"
    tar -xJf "$tarball" -C "$sdk"
    echo "$sum" >"$sdk/curl/.sha256"
}

pavora_windows_build() {
    local root=$1 build=$1/build-windows/build
    pavora_windows_sdk "$root"
    pavora_windows_curl "$root"
    local deploy
    deploy=$root/dist/Pavora-$(pavora_version "$root")-win64
    # Configured once; again only when the deploy folder changed with the version, or libcurl is new to
    # the tree. The toolchain file searches only its own folders: libcurl's package is named directly.
    if [[ ! -f $build/build.ninja ]] || ! grep -qxF "PAVORA_DEPLOY_DIR:PATH=$deploy" "$build/CMakeCache.txt" ||
        ! grep -qxF "CURL_DIR:PATH=$PAVORA_WINDOWS_SDK/curl/lib/cmake/CURL" "$build/CMakeCache.txt"; then
        cmake -G Ninja -S "$root" -B "$build" \
            -DCMAKE_TOOLCHAIN_FILE="$PAVORA_WINDOWS_SDK/mingw-w64-x86_64.cmake" \
            -DCMAKE_PREFIX_PATH="$PAVORA_WINDOWS_SDK/qt;$PAVORA_WINDOWS_SDK/mariadb" \
            -DCURL_DIR="$PAVORA_WINDOWS_SDK/curl/lib/cmake/CURL" \
            -DCMAKE_BUILD_TYPE=Release -DPAVORA_DEPLOY_DIR="$deploy"
    fi
    cmake --build "$build" -j2
}

# The version of project() in the top CMakeLists.txt.
pavora_version() {
    sed -n 's/^project(Pavora VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

pavora_windows_deploy() {
    local root=$1 name dist
    name=Pavora-$(pavora_version "$root")-win64
    dist=$root/dist/$name
    # Built anew in a folder beside it, then put in place: never a half-deployed folder.
    rm -rf "$dist.new" "$root/dist/$name.zip.new"
    mkdir -p "$dist.new"
    x86_64-w64-mingw32-strip -o "$dist.new/Pavora.exe" "$root/build-windows/build/app/Pavora.exe"
    pavora_windows_sign "$dist.new/Pavora.exe"
    OBJDUMP=x86_64-w64-mingw32-objdump "$PAVORA_WINDOWS_SDK/scripts/deploy-win.sh" "$dist.new/Pavora.exe" >/dev/null
    # The SDK's deploy step does not look into the libcurl add-on: its DLL and licences go by hand.
    cp "$PAVORA_WINDOWS_SDK/curl/bin/libcurl.dll" "$dist.new/"
    mkdir -p "$dist.new/licenses"
    cp -r "$PAVORA_WINDOWS_SDK/curl/share/licenses/." "$dist.new/licenses/"
    # Qt's own texts in Turkish (the standard buttons), loaded when Windows speaks Turkish.
    mkdir -p "$dist.new/translations"
    cp /usr/share/qt6/translations/qtbase_tr.qm "$dist.new/translations/"
    # The settings a new installation starts from: the built-in defaults, as the program writes the
    # file (Windows-1254, CR LF).
    printf '%s\r\n' '[Ayarlar]' 'FTPSunucu=localhost' 'FTPKull=korvane' 'FTPPass=' 'GorselYolu=' \
        'SQLSunucu=.\SQLEXPRESS' 'SQLKull=sa' 'SQLPass=wint' 'SQLDB=QO_FIRMA' 'QOFirma=1' \
        'SrvName=localhost' 'SrvUser=krv' 'SrvPass=' 'SrvDB=qoberu_db' 'ListeFiyati=Fiyat2' |
        iconv -f UTF-8 -t WINDOWS-1254 >"$dist.new/Pavora.INI"
    rm -rf "$dist"
    mv "$dist.new" "$dist"
    (cd "$root/dist" && rm -f "$name.zip" && zip -q -r -X "$name.zip.new" "$name" && mv "$name.zip.new" "$name.zip")
    PAVORA_WINDOWS_DIST=$dist
}

# The uninstaller's list of what the setup program installs: every file of the deployed folder but the
# settings file (the user's once installed), then its folders, deepest first.
pavora_windows_uninstall_list() {
    local dist=$1 path
    # shellcheck disable=SC2016 # $INSTDIR is the uninstaller's
    (
        cd "$dist" || exit
        find . -type f ! -path ./Pavora.INI | LC_ALL=C sort | while read -r path; do
            path=${path#./}
            printf 'Delete "$INSTDIR\\%s"\n' "${path//\//\\}"
        done
        find . -mindepth 1 -type d | LC_ALL=C sort -r | while read -r path; do
            path=${path#./}
            printf 'RMDir "$INSTDIR\\%s"\n' "${path//\//\\}"
        done
    )
}

pavora_windows_installer() {
    local root=$1 version dist setup list
    version=$(pavora_version "$root")
    dist=$root/dist/Pavora-$version-win64
    setup=$root/dist/Pavora-$version-setup.exe
    list=$root/build-windows/installer/uninstall-files.nsh
    mkdir -p "${list%/*}"
    pavora_windows_uninstall_list "$dist" >"$list"
    # Written beside and put in place: never a half-written setup program.
    rm -f "$setup.new"
    local sign=()
    [[ -z ${PAVORA_SIGN_PFX:-} ]] || sign=(-DSIGN_COMMAND="$root/scripts/lib/authenticode-sign")
    makensis -V2 -NOCD -DVERSION="$version" -DDIST="$dist" -DICON="$root/app/resources/pavora.ico" \
        -DUNINSTALL_FILES="$list" -DOUTFILE="$setup.new" "${sign[@]}" "$root/packaging/windows/pavora.nsi"
    pavora_windows_sign "$setup.new"
    mv "$setup.new" "$setup"
    PAVORA_WINDOWS_SETUP=$setup
}

pavora_windows_sign() {
    [[ -z ${PAVORA_SIGN_PFX:-} ]] || "$(dirname "${BASH_SOURCE[0]}")/authenticode-sign" "$1"
}

# A throw-away code-signing certificate in DIR (test.pfx, its password, and test.crt to check against),
# exported for pavora_windows_sign and scripts/test-installer (PAVORA_TEST_SIGN_CA).
pavora_windows_test_certificate() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pavora Test Signing/O=Dentra" \
        -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
        -keyout "$dir/test.key" -out "$dir/test.crt" 2>/dev/null
    export PAVORA_SIGN_PASSWORD=throw-away
    openssl pkcs12 -export -inkey "$dir/test.key" -in "$dir/test.crt" -passout env:PAVORA_SIGN_PASSWORD \
        -out "$dir/test.pfx"
    export PAVORA_SIGN_PFX=$dir/test.pfx PAVORA_TEST_SIGN_CA=$dir/test.crt
}

pavora_wine_start() {
    local root=$1
    export WINEPREFIX=$root/build-windows/wine
    PAVORA_WINE_PREFIX=$WINEPREFIX
    export WINEDEBUG=-all
    # No installer dialogs for the .NET and HTML engines a new prefix would offer.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f $WINEPREFIX/.pavora-ready ]]; then
        rm -rf "$WINEPREFIX"
        timeout 300 "$PAVORA_WINDOWS_SDK/scripts/prepare-wine-prefix.sh" >/dev/null
        touch "$WINEPREFIX/.pavora-ready"
    fi
}

pavora_wine_stop() {
    local prefix=${PAVORA_WINE_PREFIX:-} wineserver=/usr/lib/wine/wineserver64
    [[ -n $prefix && -d $prefix ]] || return 0
    PAVORA_WINE_PREFIX=
    [[ -x $wineserver ]] || wineserver=wineserver
    WINEPREFIX=$prefix timeout 30 "$wineserver" -k 2>/dev/null || true
}

pavora_wine_dpi() {
    local dpi=$1 key
    # Wine reads the user's value first and the machine's font configuration after it.
    for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
        timeout 60 wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    done
    # Read when a program starts: the server must take the new value before the next one does.
    timeout 30 /usr/lib/wine/wineserver64 -w 2>/dev/null || true
}
