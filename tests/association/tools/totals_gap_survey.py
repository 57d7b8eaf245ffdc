#!/usr/bin/env python3
"""Counts of the totals-check survey (totals_gap_survey.cpp) by tolerance:
true fits (the run at 1E-12 reproduces the totals to 1E-8), fixed points
(the run at 1E-12 misses them by 1E-4 or more and this run stopped at that
gap), and how many of each would be warned at a range of factors.

    totals_gap_survey.py RUNS.txt ...
"""
import sys
rows=[]
for fn in sys.argv[1:]:
    for l in open(fn):
        if '|' not in l: continue
        a,b=l.split('|')
        t,nr,nc,ng,nd,tol,conv,cyc,fcrit,relgap=a.split()
        _,rc,rcyc,rrel=b.split()
        rows.append(dict(tol=float(tol),conv=int(conv),fcrit=float(fcrit),rel=float(relgap),rrel=float(rrel)))
Fs=[10,30,100,200,300,400,500,1000,3000,1e4]
for tol in sorted({r['tol'] for r in rows}, reverse=True):
    conv=[r for r in rows if r['tol']==tol and r['conv']]
    true=[r for r in conv if r['rrel']<=1e-8]
    # settled on the fixed point that the run at 1E-12 reaches: the gap is
    # that of the fixed point (within a factor 2) and far from a fit
    fixed=[r for r in conv if r['rrel']>=1e-4 and r['rel']>=0.5*r['rrel']]
    transit=[r for r in conv if r['rrel']>=1e-4 and r['rel']<0.5*r['rrel']]
    other=[r for r in conv if 1e-8<r['rrel']<1e-4]
    print('tolerance %g: %d converged runs; %d true fits, %d settled fixed points, %d stopped on the way to a fixed point, %d unclear (1E-12 run between)' % (tol,len(conv),len(true),len(fixed),len(transit),len(other)))
    print('   true-fit F needed: max %.4g; fixed points: min %.4g' % (max(r['fcrit'] for r in true), min([r['fcrit'] for r in fixed] or [float('nan')])))
    for F in Fs:
        print('   F=%-6g true fits warned %3d   fixed points not warned %3d   on-the-way warned %3d/%d' % (
            F, sum(r['fcrit']>F for r in true), sum(r['fcrit']<=F for r in fixed), sum(r['fcrit']>F for r in transit), len(transit)))
