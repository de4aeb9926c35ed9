-- Run by check-ardour in Ardour's headless Lua interpreter (ardour7-lua), with the dummy audio
-- backend. Mode "create": a new session, a stereo track, Halvorine on it, two modes, two levels
-- and the master set away from their defaults, saved and closed. Mode "reopen": the session
-- loaded again, one more level changed (so the plug-in must save afresh), saved and closed. The
-- values are checked from the plug-in's saved states by the calling script.
-- Mode "choices": a new session with the plug-in; then, round after round, the values a file
-- gives (lines "ROUND ID VALUE") set and the session saved after each round.
-- Mode "presets": a new session with the plug-in; then each factory preset a file names (one
-- label a line) loaded through Ardour's preset list, the session saved after each and its
-- session file kept as "round-N.ardour" beside the session's folder.
-- Arguments: mode, session folder, session name, format (LV2 or VST3), plug-in URI (LV2),
-- and for "choices" and "presets" the file of rounds.
local mode, folder, name, format, uri, rounds = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]

local function fail (what) print ("FAIL: " .. what) os.exit (1) end

-- The plug-in's parameters as Ardour shows them: property controls named after their URIs.
local function controls (processor)
  local automatable = processor:to_automatable ()
  local found = {}
  for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    local id = control and control:name ():match ("^property%-" .. uri:gsub ("%p", "%%%0") .. ":([%w_]+)$")
    if id then found[id] = control end
  end
  return found
end

-- Sets a parameter by id and plain value. An LV2's parameters are property controls in plain
-- units; a VST3's are numbered parameters from 0 to 1 (their order is the plug-in's).
local vst3 = { master = { 1, -60, 12 }, drone_level = { 3, 0, 100 }, glitch_level = { 4, 0, 100 },
               ghost_level = { 6, 0, 100 }, glitch_mode = { 10, 0, 4 }, ghost_mode = { 13, 0, 5 } }
local function set (processor, id, value)
  if format == "VST3" then
    local p = vst3[id]
    if not ARDOUR.LuaAPI.set_processor_param (processor, p[1], (value - p[2]) / (p[3] - p[2])) then fail ("could not set " .. id) end
  else
    local control = controls (processor)[id]
    if control == nil then fail ("no control for " .. id) end
    control:set_value (value, PBD.GroupControlDisposition.NoGroup)
  end
end

if AudioEngine:set_backend ("None (Dummy)", "", "") == nil then fail ("no dummy backend") end

local function save (what)
  if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("could not save " .. what) end
end

local function add_plugin ()
  if create_session (folder, name, 48000) == nil then fail ("could not create the session") end
  local tracks = Session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tracks:size () ~= 1 then fail ("could not add a track") end
  local p
  if format == "VST3" then
    p = ARDOUR.LuaAPI.new_plugin (Session, "Halvorine", ARDOUR.PluginType.VST3, "")
  else
    p = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
  end
  if p:isnil () then fail ("Ardour does not find the " .. format) end
  if tracks:front ():add_processor_by_index (p, 0, nil, true) ~= 0 then fail ("could not add the plug-in") end
  return p
end

local processor
if mode == "choices" then
  processor = add_plugin ()
  local round, values = nil, {}
  local function play ()
    if round == nil then return end
    for _, v in ipairs (values) do set (processor, v[1], v[2]) end
    ARDOUR.LuaAPI.usleep (500000)   -- the engine runs: the changes reach the plug-in
    save ("round " .. round)
    print ("SAVED " .. round)
    values = {}
  end
  for line in io.lines (rounds) do
    local r, id, value = line:match ("^(%S+) (%S+) (%S+)$")
    if r ~= round then play () round = r end
    values[#values + 1] = { id, tonumber (value) }
  end
  play ()
  close_session ()
  print ("OK " .. mode)
  return
elseif mode == "presets" then
  processor = add_plugin ()
  local plugin = processor:to_insert ():plugin (0)
  local round = 0
  for label in io.lines (rounds) do
    local preset = plugin:preset_by_label (label)
    if preset == nil or not preset.valid then fail ("Ardour lists no preset " .. label) end
    if not plugin:load_preset (preset) then fail ("Ardour could not load the preset " .. label) end
    ARDOUR.LuaAPI.usleep (500000)   -- the engine runs: the values reach the plug-in
    save ("after the preset " .. label)
    local from = assert (io.open (folder .. "/" .. name .. ".ardour", "rb"))
    local to = assert (io.open (folder .. "/../round-" .. round .. ".ardour", "wb"))
    to:write (from:read ("a"))
    from:close ()
    to:close ()
    print ("SAVED " .. round .. " " .. label)
    round = round + 1
  end
  close_session ()
  print ("OK " .. mode)
  return
elseif mode == "create" then
  processor = add_plugin ()
  set (processor, "master", -6)
  set (processor, "drone_level", 25)
  set (processor, "ghost_level", 42.5)
  set (processor, "ghost_mode", 2)
  set (processor, "glitch_mode", 1)
else
  if load_session (folder, name) == nil then fail ("could not reopen the session") end
  local route = Session:route_by_name ("Voice")
  if route:isnil () then fail ("the track is gone") end
  processor = route:nth_plugin (0)
  if processor:isnil () or processor:name () ~= "Halvorine" then fail ("the plug-in is gone") end
  set (processor, "glitch_level", 10)
end

ARDOUR.LuaAPI.usleep (1000000)   -- the engine runs: the changes reach the plug-in
save ("the session")
close_session ()
print ("OK " .. mode)
