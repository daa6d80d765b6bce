<?xml version="1.0"?>
<CaldrisPro RegType="REG_VYXB" RegIrev="20" BaseIrev="7">
  <FileDate>12/12/2026 08:00 PM</FileDate>
  <LoadRegistry InvokeUnits="YES"><Parm name="Setup.ModbusId">3</Parm><Parm name="NoSuch.Parm">1</Parm></LoadRegistry>
</CaldrisPro>
