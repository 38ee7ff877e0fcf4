[TMAPA]
Name=Vnitrni
END
[TText]
Name=Vlozeny
MinX=1
MinY=1
END
