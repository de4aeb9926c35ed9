# Sourced by the Ardour checks: a home and an LV2 path of their own in a scratch folder, so
# Ardour finds only the bundles under test. Needs `fail` defined by the caller.

# ardour_home WORK LV2-BUNDLE: the LV2 bundle alone on LV2_PATH, HOME in WORK.
ardour_home() {
    mkdir "$1/lv2" "$1/home"
    ln -s "$2" "$1/lv2/$(basename "$2")"
    export LV2_PATH="$1/lv2" HOME="$1/home"
}

# ardour_add_vst3 WORK VST3-BUNDLE: the bundle in that home's ~/.vst3, indexed by Ardour's VST3
# scanner (Ardour lists a VST3 only once it is indexed).
ardour_add_vst3() {
    mkdir -p "$1/home/.vst3"
    ln -s "$2" "$1/home/.vst3/$(basename "$2")"
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$1/home/.vst3/$(basename "$2")" \
        > "$1/scan.log" 2>&1 || fail "Ardour's VST3 scanner: $(cat "$1/scan.log")"
}
