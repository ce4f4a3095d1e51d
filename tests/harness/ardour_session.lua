-- Run by ardour7-lua: a new session with a mono audio track that has Orvanta
-- as its first plugin and a plain one beside it, live on the JACK server named
-- by JACK_DEFAULT_SERVER.
--
-- Environment: ORVANTA_SESSION_FOLDER (a folder that does not exist yet),
-- ORVANTA_PLUGIN_TYPE ("LV2" or "VST3"), ORVANTA_PLUGIN_ID (the LV2 URI, or
-- the VST3 plugin's name as Ardour's index has it).
--
-- It prints one line "orvanta: ready key=value ..." once the tracks pass their
-- inputs through, then answers questions on standard input until any other line, prints
-- "orvanta: ran key=value ..." and waits to be ended. Any failure prints
-- "orvanta: error ..." and exits with status 1.

local function fail (message)
    print ("orvanta: error " .. message)
    io.stdout:flush ()
    os.exit (1)
end

-- A value for a key=value field: spaces would end it, so they travel as %20.
local function field (value)
    return (tostring (value):gsub ("%%", "%%25"):gsub (" ", "%%20"))
end

local function getenv (name)
    local value = os.getenv (name)
    if value == nil or value == "" then fail ("no " .. name) end
    return value
end

local folder = getenv ("ORVANTA_SESSION_FOLDER")
local type_name = getenv ("ORVANTA_PLUGIN_TYPE")
local plugin_id = getenv ("ORVANTA_PLUGIN_ID")
local plugin_types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local plugin_type = plugin_types[type_name]
if plugin_type == nil then fail ("unknown plugin type " .. type_name) end

-- Debian's Ardour has no dummy backend; JACK's own dummy driver stands in.
if AudioEngine:set_backend ("JACK", "orvanta-ardour", "") == nil then fail ("no JACK backend") end
if AudioEngine:start (false) ~= 0 or not AudioEngine:running () then fail ("the JACK backend did not start") end

-- Ardour connects new ports from a thread of its own while this one goes on
-- making the session, and libjack sends both threads' requests down one
-- socket without a lock: now and then they interleave, the server reads
-- garbage ("Unknown request") and drops Ardour. The test connects every port
-- it uses itself, so Ardour is told to connect none: nothing to the physical
-- ports, nothing to the master bus, and the master bus to nothing.
ARDOUR.config ():set_input_auto_connect (0)
ARDOUR.config ():set_output_auto_connect (0)
ARDOUR.config ():set_auto_connect_standard_busses (false)

if create_session (folder, "orvanta", 48000) == nil then fail ("cannot create a session in " .. folder) end

-- Two mono tracks fed the same tone: "Orvanta" with the plugin and "Plain"
-- without, which shows what Ardour's own path does to the tone.
local function new_track (name)
    local tracks = Session:new_audio_track (1, 1, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                            ARDOUR.TrackMode.Normal, true)
    if tracks:size () ~= 1 then fail ("no track " .. name) end
    local track = tracks:front ()
    -- An empty track whose transport is stopped plays what comes in, through its plugins.
    track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    return track
end

local track = new_track ("Orvanta")
local plain = new_track ("Plain")

-- Whatever goes wrong before this line is Ardour's own start-up.
print ("orvanta: loading the plugin")
io.stdout:flush ()

local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type, "")
if plugin:isnil () then fail ("Ardour does not know the " .. type_name .. " plugin " .. plugin_id) end
if track:add_processor_by_index (plugin, 0, nil, true) ~= 0 then fail ("the plugin was refused by the track") end

local first = track:nth_plugin (0)
if first:isnil () then fail ("the track has no plugin") end
local insert = first:to_insert ()
if insert:isnil () then fail ("the track's first processor is not a plugin") end
if not plain:nth_plugin (0):isnil () then fail ("the plain track has a plugin") end

local type_names = { [ARDOUR.PluginType.LV2] = "LV2", [ARDOUR.PluginType.VST3] = "VST3" }

-- How many plugins of the type under test Ardour knows: the test gives it a
-- search path that holds Orvanta alone.
local listed = 0
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    if info.type == plugin_type then listed = listed + 1 end
end

print (string.format ("orvanta: ready listed=%d name=%s type=%s active=%s inputs=%d outputs=%d latency=%d "
                      .. "track_in=%s track_out=%s plain_in=%s plain_out=%s",
                      listed, field (first:display_name ()), field (type_names[insert:type ()] or insert:type ()),
                      tostring (first:active ()), insert:natural_input_streams ():n_audio (),
                      insert:natural_output_streams ():n_audio (), first:signal_latency (),
                      field (track:input ():nth (0):name ()), field (track:output ():nth (0):name ()),
                      field (plain:input ():nth (0):name ()), field (plain:output ():nth (0):name ())))
io.stdout:flush ()

-- "freewheeling?" asks whether Ardour has seen the server's freewheel mode
-- change; any other line ends the wait.
while io.read ("l") == "freewheeling?" do
    print (string.format ("orvanta: freewheeling=%s", tostring (AudioEngine:freewheeling ())))
    io.stdout:flush ()
end

-- Ardour times every run of a plugin's process: statistics to show means it
-- really ran while the tone played.
local timed, stats = insert:get_stats (0, 0, 0, 0)
print (string.format ("orvanta: ran timed=%s average_us=%.1f", tostring (timed), timed and stats[3] or -1))
io.stdout:flush ()

-- The session is left unsaved, and the test ends the program: after the
-- server has freewheeled under it, this Ardour waits forever in
-- close_session for a process cycle that tells it the session is gone, and
-- os.exit crashes in its teardown.
io.read ("l")
