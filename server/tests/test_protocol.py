"""Requests that are wrong, who may ask, and the life of contexts and jobs."""

import json
import signal
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from conftest import (
    CONTEXT,
    DATA_LIST,
    SAMPLING,
    SCHEMA,
    SUMMARY,
    Server,
    file_body,
    sample_body,
    summary_body,
)

GOOD = sample_body("people.csv", ["id"], size=1)


def without(key):
    return {name: value for name, value in GOOD.items() if name != key}


def asked(**query):
    return SAMPLING, GOOD, query


MALFORMED = [
    (SAMPLING, b"", {}),
    (SAMPLING, b"{", {}),
    (SAMPLING, b"[]", {}),
    (SAMPLING, b'{"fileLocation": "\xff"}', {}),
    (SAMPLING, b"\xef\xbb\xbf{}", {}),
    (SAMPLING, json.dumps(GOOD).replace("7", "NaN").encode(), {}),
    (
        SAMPLING,
        json.dumps(GOOD).replace('"sampleSize": 1', '"sampleSize": ' + "9" * 5000).encode(),
        {},
    ),
    (SAMPLING, b'{"a":' * 20_000 + b"1" + b"}" * 20_000, {}),
    (SAMPLING, json.dumps(GOOD)[:-1].encode() + b', "userID": 1}', {}),
    (SAMPLING, json.dumps(GOOD | {"startTime": "x" * (1 << 20)}).encode(), {}),
    (SAMPLING, GOOD | {"surprise": 1}, {}),
    (SAMPLING, without("fileLocation"), {}),
    (SAMPLING, without("sampleSize"), {}),
    (SAMPLING, without("selectedVars"), {}),
    (SAMPLING, GOOD | {"sampleFraction": 0.5}, {}),
    (SAMPLING, GOOD | {"sampleSize": -1}, {}),
    (SAMPLING, GOOD | {"sampleSize": 1.0}, {}),
    (SAMPLING, GOOD | {"sampleSize": True}, {}),
    (SAMPLING, GOOD | {"sampleSize": 5001}, {}),
    (SAMPLING, GOOD | {"randomSeed": 1 << 31}, {}),
    (SAMPLING, GOOD | {"trackRowID": "true"}, {}),
    (SAMPLING, GOOD | {"selectedVars": "id"}, {}),
    (SAMPLING, GOOD | {"selectedVars": ["id", 1]}, {}),
    (SAMPLING, GOOD | {"selectedVars": ["id", "id"]}, {}),
    (SAMPLING, GOOD | {"delimiters": '"'}, {}),
    (SAMPLING, GOOD | {"delimiters": "too long to part"}, {}),
    (SAMPLING, GOOD | {"awsSecretKey": None}, {}),
    (SAMPLING, sample_body("people.csv", ["id"], fraction=1.5), {}),
    (SAMPLING, sample_body("people.csv", ["id"], fraction=-0.1), {}),
    (SAMPLING, GOOD | {"fileLocation": "../log"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "/etc/passwd"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "file:///etc/passwd"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "link.csv"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "linked"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "*.csv"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "none.csv"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "people.csv\0"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "http://127.0.0.1/people.csv"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "s3a://key:secret@bucket/a.csv"}, {}),
    (SAMPLING, GOOD | {"fileLocation": "hdfs://elsewhere:8020/a.csv"}, {}),
    (SUMMARY, summary_body("people.csv", ["cost"], ["ward"], 7), {}),
    (SUMMARY, summary_body("people.csv", [], []), {}),
    (SCHEMA, file_body("people.csv", selectedVars=["id"]), {}),
    (DATA_LIST, {"fileLocation": "people.csv"}, {}),
    ("quorvan.spark.Other", GOOD, {}),
    asked(appName="other"),
    asked(context="other"),
    asked(context=""),
    asked(timeout="0"),
    asked(timeout="21474836"),
    asked(timeout="1e3"),
    asked(sync="maybe"),
    asked(surprise="1"),
]


def test_malformed_requests_get_no_further_than_their_reply(server):
    before = len(server.events("job submitted"))
    for kind, body, query in MALFORMED:
        status, reply = server.submit(kind, body, **query)
        assert 400 <= status < 500, (kind, body, query)
        assert reply["status"] in ("VALIDATION FAILED", "ERROR")
        assert len(reply["result"]["message"]) > 10
    assert len(server.events("job submitted")) == before
    assert server.run(SAMPLING, GOOD)["numRows"] == 1


@pytest.mark.parametrize(
    ("method", "path", "headers", "status"),
    [
        ("GET", "/nothing", {}, 404),
        ("GET", "/jobs/none", {}, 404),
        ("GET", "/jobs/none/config", {}, 404),
        ("GET", "/jobs/none/jobStatusFull", {}, 404),
        ("DELETE", "/jobs/none", {}, 404),
        ("PUT", "/jobs", {}, 405),
        ("POST", "/contexts/a%2Fb%0A", {}, 404),
        ("POST", "/contexts/%20%3C", {}, 400),
        ("POST", "/contexts/second", {}, 400),
        ("GET", "/contexts?a=%FF", {}, 400),
        ("GET", "/contexts", {"Origin": "http://elsewhere"}, 403),
        ("GET", "/contexts", {}, 200),
        ("POST", f"/contexts/{CONTEXT}?context-factory=any", {}, 200),
    ],
)
def test_paths_and_methods(server, method, path, headers, status):
    assert server.ask(method, path, headers=headers)[0] == status


def test_a_body_of_another_type_is_refused(server):
    assert (
        server.ask(
            "POST",
            f"/jobs?appName=samplingApp&classPath={DATA_LIST}&context={CONTEXT}",
            b"{}",
            {"Content-Type": "text/plain"},
        )[0]
        == 415
    )


def test_failures_of_jobs_are_told(server, data):
    (data[0] / "empty.csv").write_text("")
    cases = (
        (SAMPLING, GOOD | {"selectedVars": ["Id"]}, 'no column "Id"'),
        (SUMMARY, summary_body("people.csv", ["note"], []), "no numbers"),
        (SCHEMA, file_body("empty.csv"), "empty"),
        (SCHEMA, file_body("people.csv", isParquet=True), "no Parquet"),
        (
            SAMPLING,
            sample_body("small.csv", ["k"], fraction=4000.0, isSampleWithReplacement=True),
            "than the server sends, 5000",
        ),
    )
    for kind, body, words in cases:
        status, reply = server.submit(kind, body)
        assert (status, reply["status"]) == (200, "ERROR")
        assert words in reply["result"]["message"]
        report = server.wait(server.start(kind, body))
        assert report["status"] == "ERROR"
        assert words in report["result"]["message"]


def test_fifty_jobs_take_their_turns(server):
    summary = (SUMMARY, summary_body("small.csv", ["k"], []))
    kinds = [summary if k % 3 == 0 else (DATA_LIST, {}) for k in range(50)]
    jobs = [server.start(*kind) for kind in kinds]
    order = {"finished": 0, "running": 1, "waiting": 2}
    polls = 0
    phases = {}
    while set(phases.values()) != {"finished"}:
        polls += 1
        # Asked from the last to the first, so that a job is at least as far as those behind it.
        backwards = [order[server.state(job)["phase"]] for job in reversed(jobs)]
        assert backwards == sorted(backwards, reverse=True)
        listed = {job["jobId"]: job["phase"] for job in server.ask("GET", "/jobs")[1]}
        phases = {job: listed[job] for job in jobs}
        ranks = [order[phase] for phase in phases.values()]
        assert ranks == sorted(ranks)
        assert ranks.count(order["running"]) <= 1
        time.sleep(0.1)
    assert polls > 2
    for job in jobs[::3]:
        assert server.ask("GET", f"/jobs/{job}")[1]["result"]["resultData"] == [[190.0]]


def test_cancelled_and_late_jobs_free_their_slots(server):
    heavy = file_body("heavy.csv")
    first, second = server.start(SCHEMA, heavy), server.start(SCHEMA, heavy)
    assert server.state(second)["phase"] == "waiting"
    for job in (second, first):
        assert server.ask("DELETE", f"/jobs/{job}") == (200, {"status": "KILLED"})
        report = server.state(job)
        assert (report["status"], report["result"]["errorClass"]) == ("ERROR", "JobCancelled")
        assert server.ask("DELETE", f"/jobs/{job}")[0] == 404
    late = server.wait(server.start(SCHEMA, heavy, timeout=1))
    assert "within 1 seconds" in late["result"]["message"]
    status, reply = server.submit(SCHEMA, heavy, timeout=1)
    assert (status, reply["status"]) == (500, "ERROR")
    with pytest.raises(TimeoutError):
        server.submit(SCHEMA, heavy, patience=0.5)
    time.sleep(2)
    last = server.ask("GET", "/jobs")[1][-1]
    assert last["result"]["message"] == "The client has gone"
    assert server.run(SAMPLING, GOOD)["numRows"] == 1


def test_health_checks_are_answered_during_a_heavy_job(server):
    job = server.start(SCHEMA, file_body("heavy.csv"))
    seconds = []
    while len(seconds) < 1000:
        started = time.perf_counter()
        assert server.ask("GET", "/healthz") == (200, "OK")
        seconds.append(time.perf_counter() - started)
        if server.state(job)["status"] == "FINISHED" and len(seconds) % 50 == 0:
            job = server.start(SCHEMA, file_body("heavy.csv"))
    server.ask("DELETE", f"/jobs/{job}")
    assert np.quantile(seconds, 0.99) < 0.1


def test_slots_eviction_credentials_and_draining(data, tmp_path):
    token = tmp_path / "token"
    token.write_text("a-long-enough-token\n")
    token.chmod(0o600)
    server = Server(
        data[0],
        "--master",
        "local[1]",
        "--host",
        "0.0.0.0",
        "--token-file",
        str(token),
        "--max-waiting",
        "1",
        "--keep-seconds",
        "2",
    )
    assert server.ask("GET", "/contexts")[0] == 401
    server.headers = {"Authorization": "Bearer a-long-enough-tokem"}
    assert server.ask("POST", f"/contexts/{CONTEXT}")[0] == 401
    assert server.ask("GET", "/healthz")[0] == 200
    server.headers = {"Authorization": "Bearer a-long-enough-token"}
    assert server.submit(SAMPLING, GOOD)[0] == 404
    with ThreadPoolExecutor(4) as askers:
        names = [CONTEXT, CONTEXT, CONTEXT, CONTEXT]
        made = list(askers.map(lambda name: server.ask("POST", f"/contexts/{name}")[0], names))
    assert made == [200] * 4
    assert server.ask("GET", "/contexts") == (200, [CONTEXT])
    jobs = [server.start(SAMPLING, GOOD) for _ in range(2)]
    assert server.submit(SAMPLING, GOOD)[1]["status"] == "NO SLOTS AVAILABLE"
    assert server.wait(jobs[1])["status"] == "FINISHED"
    time.sleep(5)
    assert server.ask("GET", f"/jobs/{jobs[1]}")[0] == 404
    with ThreadPoolExecutor(1) as asker:
        waiting = asker.submit(server.submit, SCHEMA, file_body("people.csv"))
        time.sleep(0.5)
        server.process.send_signal(signal.SIGTERM)
        time.sleep(0.2)
        status, reply = server.submit(SAMPLING, GOOD)
        assert (status, reply["status"]) == (503, "NO SLOTS AVAILABLE")
        assert waiting.result()[1]["status"] == "OK"
    assert server.process.wait(60) == 0


def test_a_server_for_others_wants_credentials(data, tmp_path):
    with pytest.raises(AssertionError, match="--token-file"):
        Server(data[0], "--host", "0.0.0.0")
    loose = tmp_path / "loose"
    loose.write_text("user:password-of-user")
    loose.chmod(0o644)
    with pytest.raises(AssertionError, match="chmod 600"):
        Server(data[0], "--host", "0.0.0.0", "--users-file", str(loose))
