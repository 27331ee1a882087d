-- Dissector for oxadesk modem link recordings (pcapng, link type 147 "user 0").
-- Each frame is one chunk as the program wrote it to the modem (outbound) or
-- received it (inbound); events (opened, closed, ...) are empty frames with a
-- comment. Load it with:  wireshark -X lua_script:oxadesk-link.lua FILE
-- License: see README.md in this folder.

local proto = Proto("oxadesk", "oxadesk modem link")

local kind_field = ProtoField.string("oxadesk.kind", "Kind")
local command_field = ProtoField.string("oxadesk.command", "Command")
local answer_field = ProtoField.string("oxadesk.answer", "Answer name")
local payload_field = ProtoField.string("oxadesk.payload", "Answer payload")
local message_field = ProtoField.string("oxadesk.message", "Instant message")
local data_field = ProtoField.bytes("oxadesk.data", "User data")
local stuffed_field = ProtoField.string("oxadesk.stuffed", "Stuffed run")
local user_field = ProtoField.string("oxadesk.user", "User data of the run")
local pending_field = ProtoField.uint32("oxadesk.pending", "Bytes completed in a later frame")
proto.fields = { kind_field, command_field, answer_field, payload_field, message_field, data_field,
                 stuffed_field, user_field, pending_field }

local malformed = ProtoExpert.new("oxadesk.malformed", "Malformed answer line",
                                  expert.group.MALFORMED, expert.severity.WARN)
proto.experts = { malformed }

local direction_field = Field.new("frame.packet_flags_direction")
local inbound, outbound = 1, 2

-- Chunks do not align with lines, so the first pass carries each direction's
-- unfinished tail into its next chunk and keeps what each frame completed;
-- every later pass (and a click on a frame) shows it from there.
local frames
local streams
local command_mode

function proto.init()
    frames = {}
    streams = { [inbound] = { tail = "", position = 0 }, [outbound] = { tail = "", position = 0 } }
    command_mode = false
end

-- An item covers stream bytes [first, last) of its direction.
local function item(kind, first, last, fields)
    fields = fields or {}
    fields.kind = kind
    fields.first = first
    fields.last = last
    return fields
end

-- User data, with each run of stuffed "+" (every "++" sent as "++-") apart.
local function add_data(items, buffer, from, to, base)
    local at = from
    while at <= to do
        local run = buffer:find("++-", at, true)
        if not run or run + 2 > to then
            break
        end
        local last = run + 2
        while buffer:sub(last + 1, last + 3) == "++-" and last + 3 <= to do
            last = last + 3
        end
        if last + 1 <= to and buffer:sub(last + 1, last + 1) == "+" and buffer:sub(last + 2, last + 2) ~= "+" then
            last = last + 1
        end
        if run > at then
            items[#items + 1] = item("data", base + at - 1, base + run - 1, { data = buffer:sub(at, run - 1) })
        end
        local stuffed = buffer:sub(run, last)
        items[#items + 1] = item("stuffed", base + run - 1, base + last,
                                 { stuffed = stuffed, user = (stuffed:gsub("%+%+%-", "++")) })
        at = last + 1
    end
    if at <= to then
        items[#items + 1] = item("data", base + at - 1, base + to, { data = buffer:sub(at, to) })
    end
end

-- Where user data ends for now: a "+" run at the end may be the start of "+++".
local function data_end(buffer, from)
    local plus = buffer:find("%+*$", from)
    return plus - 1
end

local function command_item(text, first, last)
    local message = text:match("^%*SENDIM,%d+,%d+,%a+,(.*)$")
    if message then
        return item("instant message", first, last, { command = text, message = message })
    end
    return item("command", first, last, { command = text })
end

local function answer_item(name, payload, first, last)
    if name == "" then
        local message = payload:match("^RECVIM,%d+,%d+,%d+,%a+,%d+,[%-0-9]+,%d+,%d+,[%-0-9.]+,(.*)$")
            or payload:match("^RECVIM,%d+,%d+,%d+,%a+,%d+,[%-0-9]+,%d+,[%-0-9.]+,(.*)$")
        if message then
            return item("instant message", first, last, { answer = name, payload = payload, message = message })
        end
    end
    return item("answer", first, last, { answer = name, payload = payload })
end

-- Command mode: one item per line. Returns where the unfinished line starts.
local function parse_lines(items, buffer, at, base, direction)
    while true do
        local line_end = buffer:find("[\r\n]", at)
        if not line_end then
            return at
        end
        local line = buffer:sub(at, line_end - 1)
        local next_at = line_end + 1
        if buffer:sub(line_end, line_end + 1) == "\r\n" then
            next_at = line_end + 2
        end
        if line ~= "" then
            if direction == outbound then
                local command = line:match("^AT(.*)$") or line
                local line_item = command_item(command, base + at - 1, base + next_at - 1)
                line_item.line = true
                items[#items + 1] = line_item
                if command == "O" then
                    command_mode = false
                    return next_at
                end
            else
                items[#items + 1] = item("answer", base + at - 1, base + next_at - 1, { payload = line })
            end
        end
        at = next_at
    end
end

-- The driver's limits: a header beyond them is refused and the scan goes on
-- at the byte that broke it, so a broken header never holds up the rest.
local max_name, max_length_text, max_payload = 64, 16, 1048576

local function malformed_answer(items, first, last, name)
    local broken = item("answer", first, last, { answer = name, payload = "" })
    broken.malformed = true
    items[#items + 1] = broken
end

-- An answer line "+++A" "T"... name ":" length ":" payload CR... LF starting
-- at `at`. Returns where the next byte starts, or nil while it is unfinished.
local function parse_answer(items, buffer, at, base)
    local name_at = at + 4
    while buffer:sub(name_at, name_at) == "T" do
        name_at = name_at + 1
    end
    local colon = buffer:find(":", name_at, true)
    local line_feed = buffer:find("\n", name_at, true)
    local name_end = math.min(colon or #buffer + 1, line_feed or #buffer + 1)
    if name_end - name_at > max_name then
        malformed_answer(items, base + at - 1, base + name_at + max_name - 1, buffer:sub(name_at, name_at + max_name - 1))
        return name_at + max_name
    end
    if line_feed and line_feed == name_end then
        -- A line end inside the header: the driver drops header and line end.
        malformed_answer(items, base + at - 1, base + line_feed, buffer:sub(name_at, line_feed - 1))
        return line_feed + 1
    end
    if not colon then
        return nil
    end
    local name = buffer:sub(name_at, colon - 1)
    local second = buffer:find(":", colon + 1, true)
    if (second or #buffer + 1) - colon - 1 > max_length_text then
        malformed_answer(items, base + at - 1, base + colon + max_length_text, name)
        return colon + max_length_text + 1
    end
    if not second then
        return nil
    end
    -- Text that is not a number counts as no payload.
    local length_text = buffer:sub(colon + 1, second - 1)
    local length = length_text:match("^%-?%d+$") and tonumber(length_text) or 0
    if length < 0 or length > max_payload then
        malformed_answer(items, base + at - 1, base + second, name)
        return second + 1
    end
    local after = second + length + 1
    if after > #buffer then
        return nil
    end
    local finish = after
    while buffer:sub(finish, finish) == "\r" do
        finish = finish + 1
    end
    if finish > #buffer then
        return nil
    end
    local answer = answer_item(name, buffer:sub(second + 1, after - 1), base + at - 1, base + finish)
    answer.malformed = buffer:sub(finish, finish) ~= "\n"
    items[#items + 1] = answer
    return finish + 1
end

-- Data mode: user data, back escape sequences (outbound) and answer lines
-- (inbound). Returns where the unfinished rest starts.
local function parse_data(items, buffer, at, base, direction)
    while at <= #buffer do
        if command_mode then
            return parse_lines(items, buffer, at, base, direction)
        end
        local plus = buffer:find("+++", at, true)
        if not plus then
            local stop = data_end(buffer, at)
            add_data(items, buffer, at, stop, base)
            return stop + 1
        end
        -- Of a longer run of "+", the last three start the sequence.
        local run_end = buffer:find("[^+]", plus) or #buffer + 1
        if run_end > #buffer then
            add_data(items, buffer, at, plus - 1, base)
            return plus
        end
        local start = run_end - 3
        add_data(items, buffer, at, start - 1, base)
        if buffer:sub(run_end, run_end) ~= "A" then
            if direction == outbound then
                -- The escape, then command mode.
                items[#items + 1] = item("escape", base + start - 1, base + run_end - 1)
                command_mode = true
                at = run_end
            else
                add_data(items, buffer, start, run_end - 1, base)
                at = run_end
            end
        elseif direction == outbound then
            local line_end = buffer:find("[\r\n]", run_end)
            if not line_end then
                return start
            end
            local text = buffer:sub(run_end, line_end - 1)
            items[#items + 1] = command_item(text:match("^AT(.*)$") or text:sub(2), base + start - 1, base + line_end)
            at = line_end + 1
        else
            local next_at = parse_answer(items, buffer, start, base)
            if not next_at then
                return start
            end
            at = next_at
        end
    end
    return at
end

local max_tail = 2 * max_payload

local function first_pass(pinfo, bytes, direction)
    local stream = streams[direction]
    local items = {}
    local frame_start = stream.position
    stream.position = stream.position + #bytes
    if direction == outbound and bytes == "+++" then
        -- The escape goes out on its own, after a pause: never the start of a line.
        local held = stream.tail
        add_data(items, held, 1, #held, frame_start - #held)
        items[#items + 1] = item("escape", frame_start, frame_start + 3)
        stream.tail = ""
        command_mode = true
    else
        local buffer = stream.tail .. bytes
        local base = frame_start - #stream.tail
        local rest = parse_data(items, buffer, 1, base, direction)
        stream.tail = buffer:sub(rest)
        if #stream.tail > max_tail then
            -- No line of the protocol is this long; show it as it is rather
            -- than carry it on for ever.
            add_data(items, stream.tail, 1, #stream.tail, stream.position - #stream.tail)
            stream.tail = ""
        end
    end
    frames[pinfo.number] = { items = items, start = frame_start, pending = #stream.tail }
end

local function summary(one)
    if one.malformed then
        return (("malformed answer " .. one.answer):gsub("%c", " "))
    elseif one.kind == "escape" then
        return "+++"
    elseif one.kind == "stuffed" then
        return one.stuffed
    elseif one.kind == "data" then
        return #one.data == 1 and "1 byte" or #one.data .. " bytes"
    end
    local text
    if one.command then
        text = (one.line and "AT" or "+++AT") .. one.command
    elseif one.answer then
        text = one.answer .. ":" .. one.payload
    else
        text = one.payload
    end
    -- One line in the packet list, whatever the payload holds.
    return (text:gsub("%c", " "))
end

-- Whether this is the first look at the frame. tshark's two passes without a
-- filter skip the dissectors in the first, so the second may be the first.
local function unseen(pinfo)
    return not pinfo.visited or frames[pinfo.number] == nil
end

function proto.dissector(tvb, pinfo, tree)
    if tvb:len() == 0 then
        -- An event: a connection opened, closed or failed. Nothing carries over it.
        if unseen(pinfo) then
            for _, stream in pairs(streams) do
                stream.tail = ""
            end
            command_mode = false
            frames[pinfo.number] = false
        end
        return 0
    end
    local direction = direction_field()
    direction = direction and direction.value
    if direction ~= inbound and direction ~= outbound then
        return 0
    end
    if unseen(pinfo) then
        first_pass(pinfo, tvb:raw(), direction)
    end
    local frame = frames[pinfo.number]
    if not frame then
        return 0
    end
    pinfo.cols.protocol = "oxadesk"
    local texts = {}
    local root = tree:add(proto, tvb())
    local frame_end = frame.start + tvb:len()
    for _, one in ipairs(frame.items) do
        local low = math.max(one.first, frame.start)
        local high = math.min(one.last, frame_end)
        -- An item made of bytes of earlier frames only is shown without a range.
        local range = high > low and tvb(low - frame.start, high - low) or nil
        local function add(parent, field, value)
            if range then
                return parent:add(field, range, value)
            end
            return parent:add(field, value)
        end
        local node = add(root, kind_field, one.kind)
        if one.command then
            add(node, command_field, one.command)
        end
        if one.answer then
            add(node, answer_field, one.answer)
        end
        if one.payload then
            add(node, payload_field, one.payload)
        end
        if one.message then
            add(node, message_field, one.message)
        end
        if one.data then
            if range and range:len() == #one.data then
                node:add(data_field, range)
            else
                -- Bytes held back from earlier frames get a buffer of their own.
                node:add(data_field, ByteArray.new(one.data, true):tvb("User data across frames")())
            end
        end
        if one.stuffed then
            add(node, stuffed_field, one.stuffed)
            add(node, user_field, one.user)
        end
        if one.malformed then
            node:add_proto_expert_info(malformed)
        end
        texts[#texts + 1] = summary(one)
    end
    if frame.pending > 0 then
        root:add(pending_field, frame.pending)
    end
    pinfo.cols.info = (direction == outbound and "→ " or "← ") .. table.concat(texts, "  ")
    return tvb:len()
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, proto)
