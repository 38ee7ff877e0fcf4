[TMAPA]
Name=A
END
[TDeskTopFile]
FileName=@DIR@/loop_b.tpl
END
