Text: start of the run
Port: 3
CommMode: 2
Set: DistUnits.CharacteristicLength=2.5
Set: Setup.ModulePrivilegedKey=1234
Drive: 1
Timeout: 40
Open: /nonexistent/project.prj
Download:
Upload: 0
Upload: 3
Time:
IgnoreFaults:
PollWait: 5
Close:
Recreate: yes
Save: /nonexistent/out.prj
Text: finished
